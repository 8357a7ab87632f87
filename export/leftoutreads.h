// The reads the assembly left out of the analysis: every read with a PHD
// file in the PHD directory that no contig of the ACE file holds, or that
// lies alone in one (the detector compares a read only with the other
// reads of its contig, and passes over a contig of one read). A reference
// read (its name holds the run's reference identifier) and a read outside
// the run's read group are none: the run leaves them out on purpose.
#ifndef EXPORT_LEFTOUTREADS_H
#define EXPORT_LEFTOUTREADS_H

#include <string>
#include <vector>

#include "support/str.h"

class Assembly;

class LeftOutReads {
public:
    // `refID` and `groupID` as the run had them (empty: none).
    LeftOutReads(Str const& phdDirectory, Str const& refID, Str const& groupID);

    // The names, in byte order. False when the PHD directory cannot be
    // listed or the group is no expression; Problem then tells why.
    bool Find(Assembly& assembly, std::vector<std::string>& names);
    std::string const& Problem() const { return problem; }

private:
    Str phdDirectory, refID, groupID;
    std::string problem;
};

#endif
