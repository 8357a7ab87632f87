/*
 * Turns a CallSet into VCF 4.2 text: Text writes the header, then one record per site of each
 * contig in order. Header first scans every site to learn which optional INFO, FILTER and FORMAT
 * keys the records will write, and declares only those next to the fixed ones. Record and Samples
 * split a site's calls by sample with BySample and reduce each group with Summarize to one
 * genotype. They also write per-read lists of names, genotypes, scores and filters. The score
 * limit is read from the run's settings in the constructor, and Passes uses it to choose PASS or
 * LowScore.
 */
#include "export/vcfwriter.h"

#include <cstdlib>

#include "support/percentencoding.h"

namespace {

// What the records use, so that the header defines exactly that.
struct Used {
    // Each flag is set when at least one site needs the matching header line, so the header
    // declares no key that no record uses.
    bool indel = false, manual = false, notDetected = false, verified = false, tag = false, comment = false;
    bool consensusPosition = false, indelLength = false, lowScore = false, discordant = false, symbolic = false;
    bool imprecise = false;
    int unfit = 0;  // the UnfitReason bits of the reads left without a genotype
};

// CONSPOS is written, and declared, only for sites where this is true.
bool Differs(Site const& site) { return site.position != site.consensusPosition; }

// A header line; control characters in what the report gave it (an XML
// report may hold line feeds in a value) percent-encoded, so that it stays
// one line.
void Line(std::string& out, std::string const& text) {
    // Only bytes below space and DEL are encoded, so '%' and all printable text pass unchanged.
    out += PercentEncoded(text, [](unsigned char c) { return c < ' ' || c == 0x7F; });
    out += '\n';
}

// The samples' genotypes at a site: for each sample the range of its calls.
struct SampleCalls {
    // Half-open indexes into site.calls; begin equal to end means the sample has no call at the
    // site.
    size_t begin, end;
};

std::string Genotype(int a, int b) {
    // Any negative allele means no call; otherwise the smaller allele comes first, so (1, 0) gives
    // "0/1".
    if (a < 0 || b < 0) return "./.";
    if (a > b) std::swap(a, b);
    return std::to_string(a) + "/" + std::to_string(b);
}

// The calls of a sample at a site: `genotype` the one its genotyped reads
// share (./. when none has one, or when they disagree), `unfit` the
// reasons of the reads left without one.
struct SampleSummary {
    std::string genotype = "./.";
    bool discordant = false;
    int genotyped = 0;
    int unfit = 0;
};

// With reads called 0/1, 1/0 and 1/1, the first sets "0/1", the second matches, and the third
// makes the sample discordant. The result is genotype "./.", genotyped 3.
SampleSummary Summarize(Site const& site, SampleCalls range) {
    SampleSummary summary;
    for (size_t k = range.begin; k < range.end; ++k) {
        Call const& call = site.calls[k];
        std::string own = Genotype(call.alleles[0], call.alleles[1]);
        // Reasons are gathered from every call, including calls that do have a genotype.
        summary.unfit |= call.unfit;
        if (own == "./.") continue;
        if (summary.genotyped++ == 0) summary.genotype = own;
        summary.discordant = summary.discordant || own != summary.genotype;
    }
    if (summary.discordant) summary.genotype = "./.";
    return summary;
}

// The ranges of a site's calls by sample (calls are grouped by sample).
std::vector<SampleCalls> BySample(ContigCalls const& contig, Site const& site, size_t samples) {
    // Samples without calls keep {0, 0}. Each run of consecutive calls of one sample sets that
    // sample's range, and a read's sample must be below `samples`, since the vector is indexed
    // without a check.
    std::vector<SampleCalls> bySample(samples, SampleCalls{0, 0});
    for (size_t i = 0; i < site.calls.size();) {
        size_t sample = static_cast<size_t>(contig.reads[static_cast<size_t>(site.calls[i].read)].sample);
        size_t j = i;
        while (j < site.calls.size() &&
               static_cast<size_t>(contig.reads[static_cast<size_t>(site.calls[j].read)].sample) == sample)
            ++j;
        bySample[sample] = SampleCalls{i, j};
        i = j;
    }
    return bySample;
}

// A filter value: PASS, or the filters of UnfitReason bits.
std::string Filters(int unfit) {
    std::string filters;
    // Bits are named in UnfitTexts order and joined by ';', so two set bits give "id1;id2".
    for (UnfitText const& reason : UnfitTexts)
        if (unfit & reason.reason) filters += (filters.empty() ? "" : ";") + std::string(reason.id);
    return filters.empty() ? "PASS" : filters;
}

// Decides, per site, whether the RFT key and the per-read filter list are written.
bool HasUnfit(Site const& site) {
    for (Call const& call : site.calls)
        if (call.unfit) return true;
    return false;
}

}  // namespace

VcfWriter::VcfWriter(CallSet const& calls, std::string date, std::string source, std::string fasta)
    : calls(calls), date(std::move(date)), source(std::move(source)), fasta(std::move(fasta)) {
    // Which flag is looked for depends on ranks; a later setting of it overrides an earlier one,
    // and atol gives 0 for text that is no number.
    for (RunSetting const& setting : calls.settings)
        if (setting.flag == (calls.ranks ? "-rank" : "-score")) scoreLimit = std::atol(setting.value.c_str());
}

std::string VcfWriter::Encode(std::string const& value) {
    // Besides control characters, this encodes space and the characters that separate VCF fields,
    // keys, values and lists. '%' is encoded too, so decoding stays unambiguous.
    return PercentEncoded(value, [](unsigned char c) {
        return c <= ' ' || c == 0x7F || c == '%' || c == ',' || c == ';' || c == '=' || c == ':' || c == '"' ||
               c == '<' || c == '>';
    });
}

bool VcfWriter::Passes(Site const& site) const {
    // Only scored SNP sites can fail. With ranks lower is better, so rank 3 under limit 4 passes;
    // with scores, score 25 under limit 30 fails.
    if (site.kind != Site::Snp || site.score < 0) return true;
    return calls.ranks ? site.score <= scoreLimit : site.score >= scoreLimit;
}

std::string VcfWriter::Text() const {
    std::string out;
    // The header needs no state from the records: it scans all sites itself before any record is
    // written.
    Header(out);
    for (ContigCalls const& contig : calls.contigs)
        for (Site const& site : contig.sites) Record(out, contig, site);
    return out;
}

void VcfWriter::Header(std::string& out) const {
    Used used;
    for (ContigCalls const& contig : calls.contigs)
        for (Site const& site : contig.sites) {
            used.indel = used.indel || site.kind == Site::Indel;
            used.manual = used.manual || site.manual;
            // Same condition as NOTDETECTED in Record: a site that is not of kind Verified and
            // that the detector did not find.
            used.notDetected = used.notDetected || (site.kind != Site::Verified && !site.detected);
            used.verified = used.verified || site.verified;
            used.tag = used.tag || !site.tagType.empty();
            used.comment = used.comment || !site.comment.empty();
            used.consensusPosition = used.consensusPosition || Differs(site);
            // A symbolic allele is the literal "<INDEL>" as second allele; its records also carry
            // INDELLEN, declared below.
            used.symbolic = used.symbolic || (site.alleles.size() > 1 && site.alleles[1] == "<INDEL>");
            used.lowScore = used.lowScore || !Passes(site);
            used.imprecise = used.imprecise || site.imprecise;
            // Runs the same grouping and summary as Samples, so Discordant and the unfit FILTER
            // lines match the FT values the records write.
            for (SampleCalls const& range : BySample(contig, site, calls.samples.size())) {
                SampleSummary summary = Summarize(site, range);
                used.discordant = used.discordant || summary.discordant;
                used.unfit |= summary.unfit;
            }
        }
    used.indelLength = used.symbolic;

    Line(out, "##fileformat=VCFv4.2");
    Line(out, "##fileDate=" + date);
    Line(out, "##source=" + source);
    // An empty path writes no reference line.
    if (!fasta.empty()) Line(out, "##reference=file://" + fasta);
    // A contig without bases has no place for a record: it is left out,
    // here and in the FASTA file.
    for (ContigCalls const& contig : calls.contigs)
        if (!contig.sequence.empty())
            Line(out, "##contig=<ID=" + contig.name + ",length=" + std::to_string(contig.sequence.size()) + ">");
    // The run's settings as "flag value" pairs separated by spaces, in their stored order.
    std::string command;
    for (RunSetting const& setting : calls.settings) {
        if (!command.empty()) command += ' ';
        command += setting.flag + " " + setting.value;
    }
    Line(out, "##quorvalixVersion=" + calls.version + " (build " + calls.build + ")");
    Line(out, "##quorvalixCommand=" + command + "; Date=" + calls.time);
    if (!calls.leftOut.empty()) {
        std::string names;
        // Names are comma-separated and each is encoded, so a comma inside a name cannot split the
        // list.
        for (std::string const& name : calls.leftOut) names += (names.empty() ? "" : ",") + Encode(name);
        Line(out, "##quorvalixReadsLeftOut=<Count=" + std::to_string(calls.leftOut.size()) + ",Reads=\"" + names +
                      "\",Description=\"Reads with a PHD file that no contig of the ACE file holds with another read: "
                      "not analysed, no call at all (which is not a wild type); names percent-encoded\">");
    }
    std::string scoreWord = calls.ranks ? "rank" : "score";
    if (used.symbolic)
        Line(out, "##ALT=<ID=INDEL,Description=\"An insertion or deletion of INDELLEN bases whose bases the traces do "
                  "not give\">");
    Line(out, "##FILTER=<ID=PASS,Description=\"All filters passed\">");
    // The wording follows ranks: ranks fail above the limit, scores fail below it.
    if (used.lowScore)
        Line(out, std::string("##FILTER=<ID=LowScore,Description=\"Site ") + scoreWord +
                      (calls.ranks ? " above the run's rank limit of " : " below the run's score limit of ") +
                      std::to_string(scoreLimit) + "; a site marked by hand\">");
    if (used.discordant)
        Line(out, "##FILTER=<ID=Discordant,Description=\"The sample's reads disagree (their genotypes in RGT)\">");
    for (UnfitText const& reason : UnfitTexts)
        if (used.unfit & reason.reason)
            Line(out, std::string("##FILTER=<ID=") + reason.id + ",Description=\"At an indel, a read without a "
                      "genotype: " + reason.text + " (a sample only so filtered when none of its reads has one)\">");
    if (calls.ranks)
        Line(out, "##INFO=<ID=RANK,Number=1,Type=Integer,Description=\"Rank of the site's score, 1 (best) to 6\">");
    if (used.indel) Line(out, "##INFO=<ID=INDEL,Number=0,Type=Flag,Description=\"Indel site\">");
    if (used.manual) Line(out, "##INFO=<ID=MANUAL,Number=0,Type=Flag,Description=\"Marked by hand with a consensus tag\">");
    if (used.notDetected)
        Line(out, "##INFO=<ID=NOTDETECTED,Number=0,Type=Flag,Description=\"Not found by the detector: marked by hand "
                  "only\">");
    if (used.verified)
        Line(out, "##INFO=<ID=VERIFIED,Number=0,Type=Flag,Description=\"A verified-site tag lies at the site\">");
    if (used.tag)
        Line(out, "##INFO=<ID=TAG,Number=1,Type=String,Description=\"Type of the consensus tag that marks the site\">");
    if (used.comment)
        Line(out, "##INFO=<ID=COMMENT,Number=1,Type=String,Description=\"Comment of that tag, percent-encoded\">");
    if (used.consensusPosition)
        Line(out, "##INFO=<ID=CONSPOS,Number=1,Type=Integer,Description=\"Position of the site in the consensus, as "
                  "the report gives it\">");
    if (used.indelLength)
        Line(out, "##INFO=<ID=INDELLEN,Number=1,Type=Integer,Description=\"Length of an indel whose bases the traces "
                  "do not give\">");
    if (used.imprecise) {
        Line(out, "##INFO=<ID=IMPRECISE,Number=0,Type=Flag,Description=\"Imprecise structural variation\">");
        Line(out, "##INFO=<ID=CIPOS,Number=2,Type=Integer,Description=\"Confidence interval around POS for imprecise "
                  "variants\">");
    }
    Line(out, "##INFO=<ID=NS,Number=1,Type=Integer,Description=\"Number of samples with a genotype\">");
    Line(out, "##INFO=<ID=DP,Number=1,Type=Integer,Description=\"Number of reads genotyped\">");
    // Without samples the records end with INFO.
    if (calls.samples.empty()) {
        out += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\n";
        return;
    }
    Line(out, "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">");
    // A rank is no genotype quality: runs that gave ranks have keys of
    // their own for them.
    if (calls.ranks)
        Line(out, "##FORMAT=<ID=RK,Number=1,Type=Integer,Description=\"Rank of the genotype, 1 (best) to 6: the "
                  "worst of the sample's reads\">");
    else
        Line(out, "##FORMAT=<ID=GQ,Number=1,Type=Integer,Description=\"Genotype score (0 to 99): the lowest of the "
                  "sample's reads\">");
    Line(out, "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Number of the sample's reads genotyped\">");
    Line(out, std::string("##FORMAT=<ID=FT,Number=1,Type=String,Description=\"PASS, or Discordant where the "
                          "sample's reads disagree") +
                  (used.unfit ? ", or why none of its reads has a genotype" : "") + "\">");
    // When any read is unfit, RN lists the reads at the site, because Samples writes every read of
    // the sample, genotyped or not.
    Line(out, std::string("##FORMAT=<ID=RN,Number=.,Type=String,Description=\"The sample's reads ") +
                  (used.unfit ? "at the site" : "genotyped") + ", percent-encoded\">");
    Line(out, "##FORMAT=<ID=RGT,Number=.,Type=String,Description=\"The genotype of each of those reads\">");
    if (calls.ranks)
        Line(out, "##FORMAT=<ID=RRK,Number=.,Type=Integer,Description=\"The rank of each of those reads, 1 "
                  "best\">");
    else
        Line(out, "##FORMAT=<ID=RGQ,Number=.,Type=Integer,Description=\"The score of each of those reads\">");
    if (used.unfit)
        Line(out, "##FORMAT=<ID=RFT,Number=.,Type=String,Description=\"PASS for each of those reads with a "
                  "genotype, else why it has none\">");
    // Sample columns follow calls.samples, the same order BySample uses for its indexes.
    out += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
    for (std::string const& sample : calls.samples) out += "\t" + sample;
    out += '\n';
}

void VcfWriter::Record(std::string& out, ContigCalls const& contig, Site const& site) const {
    std::string alt;
    // alleles[0] is REF and is read without a check, so every site needs at least one allele. The
    // others form ALT, and "." stands for none.
    for (size_t i = 1; i < site.alleles.size(); ++i) {
        if (!alt.empty()) alt += ',';
        alt += site.alleles[i];
    }
    // With ranks the score goes to RANK and QUAL stays "."; without ranks a scored SNP's score
    // becomes QUAL.
    bool scored = site.kind == Site::Snp && site.score >= 0;
    std::string samples;
    int genotyped = 0, reads = 0;
    // Must run before INFO is built, since NS and DP come from the counts it fills.
    Samples(samples, contig, site, genotyped, reads);

    std::string info;
    auto add = [&info](std::string const& item) {
        if (!info.empty()) info += ';';
        info += item;
    };
    if (calls.ranks && scored) add("RANK=" + std::to_string(site.score));
    if (site.kind == Site::Indel) add("INDEL");
    if (site.manual) add("MANUAL");
    if (site.kind != Site::Verified && !site.detected) add("NOTDETECTED");
    if (site.verified) add("VERIFIED");
    if (!site.tagType.empty()) add("TAG=" + Encode(site.tagType));
    if (!site.comment.empty()) add("COMMENT=" + Encode(site.comment));
    if (Differs(site)) add("CONSPOS=" + std::to_string(site.consensusPosition));
    if (site.alleles.size() > 1 && site.alleles[1] == "<INDEL>") add("INDELLEN=" + std::to_string(site.indelLength));
    if (site.imprecise) {
        add("IMPRECISE");
        add("CIPOS=" + std::to_string(site.cipos[0]) + "," + std::to_string(site.cipos[1]));
    }
    add("NS=" + std::to_string(genotyped));
    add("DP=" + std::to_string(reads));

    out += contig.name + "\t" + std::to_string(site.position) + "\t.\t" + site.alleles[0] + "\t" +
           (alt.empty() ? "." : alt) + "\t" + (scored && !calls.ranks ? std::to_string(site.score) : ".") + "\t" +
           (Passes(site) ? "PASS" : "LowScore") + "\t" + info;
    // The RFT key is appended under the same HasUnfit test that makes Samples add the per-read
    // filter field.
    if (!calls.samples.empty())
        out += std::string(calls.ranks ? "\tGT:RK:DP:FT:RN:RGT:RRK" : "\tGT:GQ:DP:FT:RN:RGT:RGQ") +
               (HasUnfit(site) ? ":RFT" : "") + samples;
    out += '\n';
}

void VcfWriter::Samples(std::string& out, ContigCalls const& contig, Site const& site, int& genotyped,
                        int& reads) const {
    bool unfit = HasUnfit(site);
    for (SampleCalls const& range : BySample(contig, site, calls.samples.size())) {
        out += '\t';
        // A sample with no calls gets "./." alone, with none of the other fields.
        if (range.begin == range.end) {
            out += "./.";
            continue;
        }
        std::string names, readGenotypes, scores, filters;
        // "Lowest" is the worst call, and negative scores are skipped. With scores 40, -1 and 25
        // it is 25; with ranks 2 and 5 it is 5.
        int lowest = -1;
        for (size_t k = range.begin; k < range.end; ++k) {
            Call const& call = site.calls[k];
            if (call.score >= 0 && (lowest < 0 || (calls.ranks ? call.score > lowest : call.score < lowest)))
                lowest = call.score;
            if (k > range.begin) {
                names += ',';
                readGenotypes += ',';
                scores += ',';
                filters += ',';
            }
            names += Encode(contig.reads[static_cast<size_t>(call.read)].name);
            readGenotypes += Genotype(call.alleles[0], call.alleles[1]);
            scores += call.score >= 0 ? std::to_string(call.score) : ".";
            filters += Filters(call.unfit);
        }
        SampleSummary summary = Summarize(site, range);
        // DP counts only genotyped reads, not every read of the site.
        reads += summary.genotyped;
        if (summary.genotype == "./.") {
            // Without a shared genotype, GT is "./." and the quality field is ".".
            out += "./.:.:";
        } else {
            ++genotyped;
            out += summary.genotype + ":" + (lowest >= 0 ? std::to_string(lowest) : ".") + ":";
        }
        // Discordant wins over PASS, and PASS needs at least one genotyped read. Otherwise the
        // sample gets the unfit reasons of its reads, which gives "PASS" when none is set.
        std::string filter = summary.discordant ? "Discordant" : summary.genotyped ? "PASS" : Filters(summary.unfit);
        // Fields follow the FORMAT key: GT, quality, DP, FT, RN, RGT, then the per-read scores,
        // with RFT appended below when the site has unfit reads.
        out += std::to_string(summary.genotyped) + ":" + filter + ":" + names + ":" + readGenotypes + ":" + scores;
        if (unfit) out += ":" + filters;
    }
}
