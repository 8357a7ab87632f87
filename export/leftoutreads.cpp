/*
 * Lists the reads that have a PHD file in the directory but are held by no valid contig of the
 * assembly, leaving out reference reads and reads whose names the group expression does not match.
 * Find first gathers every held name, then walks the directory. It keeps a file's name, less the
 * PHD suffix, when the name passes every test. When Find returns false, problem holds the reason.
 */
#include "export/leftoutreads.h"

#include <regex.h>

#include <cstring>
#include <set>

#include "detector/contig.h"
#include "support/directory.h"
#include "support/phdfile.h"

LeftOutReads::LeftOutReads(Str const& phdDirectory, Str const& refID, Str const& groupID)
    : phdDirectory(phdDirectory), refID(refID), groupID(groupID) {}

bool LeftOutReads::Find(Assembly& assembly, std::vector<std::string>& names) {
    names.clear();
    // What the analysed contigs hold: each read by its name and by the name
    // of its PHD file.
    std::set<std::string> held;
    assembly.Begin();
    while (Contig* contig = assembly.GetNext()) {
        // Reads of a contig that fails IsValid are not added, so their files count as left out.
        if (!contig->IsValid()) continue;
        contig->Begin();
        while (Sequence* read = contig->GetNext()) {
            held.insert(read->GetName().String());
            std::string phd = read->GetPhdFile().String();
            // A PHD file named r1.phd.1 adds r1, so a read is matched by its file's name even
            // where its own name differs.
            size_t suffix = phd.rfind(".phd.");
            if (suffix != std::string::npos) held.insert(phd.substr(0, suffix));
        }
    }

    regex_t group;
    bool grouped = groupID.Length() > 0;
    // REG_NOSUB: only whether a name matches is needed. The expression is compiled before the
    // directory is opened, so a bad one fails first.
    if (grouped && regcomp(&group, groupID.String(), REG_EXTENDED | REG_NOSUB) != 0) {
        problem = std::string("the read group ") + groupID.String() + " is no expression";
        return false;
    }
    Directory directory;
    if (!directory.Open(phdDirectory, false)) {
        problem = std::string("can not list the PHD directory ") + phdDirectory.String() + ": " +
                  directory.GetOpenError();
        // Once regcomp has succeeded, every return frees the compiled expression.
        if (grouped) regfree(&group);
        return false;
    }
    size_t const suffixLength = std::strlen(PhdFile::Suffix);
    directory.BeginFiles();
    for (Str file; directory.GetNextFile(file);) {
        std::string name = file.String();
        if (name.size() <= suffixLength || name.compare(name.size() - suffixLength, suffixLength, PhdFile::Suffix) != 0)
            continue;
        name.resize(name.size() - suffixLength);
        if (held.count(name)) continue;
        // A plain substring test; an empty refID excludes nothing.
        if (refID.Length() > 0 && name.find(refID.String()) != std::string::npos) continue;
        if (grouped && regexec(&group, name.c_str(), 0, nullptr, 0) != 0) continue;
        names.push_back(name);
    }
    if (grouped) regfree(&group);
    return true;
}
