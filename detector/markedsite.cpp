/*
 * SnpSite keeps its two letters in sorted order, and MarkedSites keeps sites in a list ordered by
 * position, starting after the head node, with lastInsert caching the node of the latest
 * insertion. Collate and Store both begin their walk at StartFor's node. Clear, Reset and Remove
 * drop the cache before calling the base class, so it never names a node the base class has
 * removed.
 */
#include "detector/markedsite.h"

SnpSite::SnpSite(long position, float probability, char first, char second)
    : MarkedSite(position),
      probability(probability),
      allele1(first < second ? first : second),
      allele2(first < second ? second : first),
      detected(true),
      manual(false) {}

void SnpSite::SetManual(bool isDetected) {
    detected = isDetected;
    manual = true;
}

SLink<MarkedSite>* MarkedSites::StartFor(long position) const {
    // A cached node at 40 serves a site at 40 or beyond; a site at 30 walks from the head.
    if (lastInsert && lastInsert->data->GetPosition() <= position) return lastInsert;
    return head;
}

void MarkedSites::Collate(MarkedSite* site) {
    long position = site->GetPosition();
    SLink<MarkedSite>* node = StartFor(position);
    if (node != head && node->data->GetPosition() == position) {
        delete site;
        return;
    }
    while (node->next && node->next->data->GetPosition() < position) node = node->next;
    if (node->next && node->next->data->GetPosition() == position) {
        delete site;
        return;
    }
    node->next = new SLink<MarkedSite>{node->next, site};
    lastInsert = node->next;
    ++length;
}

void MarkedSites::Store(MarkedSite* site) {
    long position = site->GetPosition();
    SLink<MarkedSite>* node = StartFor(position);
    while (node->next && node->next->data->GetPosition() <= position) node = node->next;
    node->next = new SLink<MarkedSite>{node->next, site};
    lastInsert = node->next;
    ++length;
}

MarkedSite* MarkedSites::GetSite(long position) const {
    for (SLink<MarkedSite>* node = head->next; node; node = node->next) {
        long at = node->data->GetPosition();
        if (at == position) return node->data;
        if (at > position) return nullptr;
    }
    return nullptr;
}

void MarkedSites::Clear() {
    lastInsert = nullptr;
    SList<MarkedSite>::Clear();
}

void MarkedSites::Reset() {
    lastInsert = nullptr;
    SList<MarkedSite>::Reset();
}

MarkedSite* MarkedSites::Remove() {
    if (current->next == lastInsert) lastInsert = nullptr;
    return SList<MarkedSite>::Remove();
}
