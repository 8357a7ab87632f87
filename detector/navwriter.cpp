// Files::WriteNavFile: every SNP and indel site of the run as a one-base
// consensus region, for stepping through the sites in an assembly viewer.
#include <iostream>

#include "detector/contig.h"
#include "detector/files.h"
#include "detector/parameters.h"

void Files::WriteNavFile() {
    DiscardOnFailure discard(*this);
    if (!parameters->DoNavFile()) return;
    std::cerr << "Writing the navigator file " << navFile << std::endl;
    PendingOutput& output = PrepareOutput(navOutput, navFile);
    FileWriter& out = output.Open();
    out.Append("TITLE: QUORVALIX  ");
    out.Append(runTime.GetString("%M/%D/%y %h:%m:%s\n"));
    assembly->Begin();
    while (Contig* contig = assembly->GetNext()) {
        if (!contig->IsValid()) continue;
        TextSequence* consensus = contig->GetConsensusSequence();
        Str name = consensus->GetName();
        // The region of one consensus base, up to its comment.
        auto region = [&](MarkedSite* site) {
            long position = consensus->GetSequencePosition(site->GetPosition());
            out.Append("\nBEGIN_REGION\nTYPE: CONSENSUS\nCONTIG: ");
            out.Append(name);
            out.Append("\nUNPADDED_CONS_POS: ");
            out.AppendToken(position);
            out.Append(position);
            out.Append("\nCOMMENT: ");
        };
        contig->StartSnpSites();
        while (SnpSite* site = contig->GetSnpSite()) {
            region(site);
            out.Append(static_cast<long>(GetScore(site->GetScore(), false)));
            out.Append("\nEND_REGION\n");
        }
        contig->StartIndelSites();
        while (MarkedSite* site = contig->GetIndelSite()) {
            region(site);
            out.Append("indel\nEND_REGION\n");
        }
    }
    output.Close();
}
