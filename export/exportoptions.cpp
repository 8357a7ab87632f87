/*
 * Parses quorvalix-export's command line word by word into ExportOptions. It ends the run through
 * FatalError on an unknown word, a missing value, or a flank outside 1 to 50, and applies the
 * defaults once every word is read.
 */
#include "export/exportoptions.h"

#include <string>

#include "support/fatalerror.h"
#include "support/parser.h"

namespace {

// The word after an option that takes an optional name: taken unless it is
// the next option ("-" alone names standard output).
void OptionalName(Parser& parser, ExportOptions::Output& output) {
    output.on = true;
    Str word;
    if (!parser.GetToken(word)) return;
    // A word that starts with '-', other than "-" alone, is the next option and is put back. So
    // "-vcf -html" turns both on with default names, while "-vcf -" sends the VCF file to standard
    // output.
    if (word.Get(0) == '-' && word != "-")
        parser.SkipBack();
    else
        output.name = word.String();
}

std::string RequiredWord(Parser& parser, char const* option) {
    Str word;
    // A value may be "-" alone, but no other word that begins with '-'.
    if (!parser.GetToken(word) || (word.Get(0) == '-' && word.Length() > 1))
        FatalError("ERROR: the option ", option, " needs a value");
    return word.String();
}

}  // namespace

void ExportOptions::Parse(Str const& words) {
    Str text(words);
    Parser parser(text);
    Str word;
    while (parser.GetToken(word)) {
        if (word == "-dir" || word == "-d") {
            directory = RequiredWord(parser, "-dir");
        } else if (word == "-report") {
            report = RequiredWord(parser, "-report");
        } else if (word == "-vcf") {
            OptionalName(parser, vcf);
        } else if (word == "-html") {
            OptionalName(parser, html);
        } else if (word == "-fasta") {
            OptionalName(parser, fasta);
        } else if (word == "-flank") {
            std::string value = RequiredWord(parser, "-flank");
            // At most 9 digits keeps stoi within int. "007" gives 7; "12a", "" and "0" fail the
            // range check.
            bool digits = !value.empty() && value.size() <= 9 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
            int n = digits ? std::stoi(value) : 0;
            if (n < 1 || n > 50) FatalError("ERROR: the flank must be a number of bases from 1 to 50, not ", value);
            flank = n;
        } else {
            FatalError("ERROR: invalid command line argument ", word);
        }
    }
    // Asking only for -fasta still writes the VCF file and the page as well.
    if (!vcf.on && !html.on) vcf.on = html.on = true;
    // Counts the outputs named "-". Two of them would mix on standard output, so "-vcf - -html -"
    // is refused.
    int toStandardOutput = (vcf.name == "-") + (html.name == "-") + (fasta.name == "-");
    if (toStandardOutput > 1) FatalError("ERROR: only one output can go to standard output");
}
