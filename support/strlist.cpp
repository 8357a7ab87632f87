/*
 * Keeps a list of Str objects that belong to the list: every insertion allocates a new Str from
 * its argument and hands it to the SList base, and Collate walks from the head to find a sorted
 * place.
 */
#include "support/strlist.h"

// The list holds copies that nobody else owns, so it frees them.
StrList::~StrList() { Clear(); }

void StrList::Append(Str const& x) { SList<Str>::Append(new Str(x)); }
void StrList::Append(char const* x) { SList<Str>::Append(new Str(x)); }
// The pointer overloads copy *x as well, so the caller keeps its own Str.
void StrList::Append(Str* x) { SList<Str>::Append(new Str(*x)); }
void StrList::Insert(Str const& x) { SList<Str>::Insert(new Str(x)); }
void StrList::Insert(char const* x) { SList<Str>::Insert(new Str(x)); }
void StrList::Insert(Str* x) { SList<Str>::Insert(new Str(*x)); }
void StrList::InsertNext(Str const& x) { SList<Str>::InsertNext(new Str(x)); }
void StrList::InsertNext(char const* x) { SList<Str>::InsertNext(new Str(x)); }
void StrList::InsertNext(Str* x) { SList<Str>::InsertNext(new Str(*x)); }

void StrList::Collate(Str const& x) {
    current = head;
    while (current->next && !(x < *current->next->data)) current = current->next;
    SList<Str>::Insert(new Str(x));
}

bool StrList::GetString(Str& target) {
    // False when Get yields no element; target is then left unchanged.
    Str* element = Get();
    if (!element) return false;
    target.Copy(*element);
    return true;
}
