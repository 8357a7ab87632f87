/*
 * Builds what the tests compare wendlaric's output against: IdealChannels lays out one peak per
 * base in four sample channels, and ScfBytes and AbifBytes turn those channels into whole file
 * images. SyntheticProject makes the project's four folders in a temporary directory, runs the
 * program from edit_dir, and renders the console lines a successful run prints.
 */
#include "tests/synthesizer/synthetic.h"

Channels IdealChannels(std::string const& letters) {
    // One 13-sample peak, rising to 640 at its middle index 6 and falling symmetrically.
    static uint16_t const peak[13] = {32, 128, 320, 464, 576, 624, 640, 624, 576, 464, 320, 128, 32};
    // For "ACGN", 12 * 4 + 12 = 60 samples; the last peak ends at sample 12n + 6, within range.
    std::size_t samples = 12 * letters.size() + 12;
    Channels channels;
    for (auto& channel : channels) channel.assign(samples, 0);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        std::size_t ch = std::string("ACGT").find(letters[i]);
        // Any other letter, such as N, keeps its 12 samples but adds nothing to any channel.
        if (ch == std::string::npos) continue;
        // Base i covers samples 12i+6 to 12i+18, so its top is at 12(i+1), and neighbours share
        // one sample: A and C both hold 32 at sample 18.
        for (std::size_t k = 0; k < 13; ++k) channels[ch][12 * i + 6 + k] = peak[k];
    }
    return channels;
}

std::string ScfBytes(Channels const& channels) {
    std::size_t samples = channels[0].size();
    std::string file = ".scf";
    Append32(file, static_cast<uint32_t>(samples));
    Append32(file, 128);
    file += std::string(24, '\0');
    file += "2.00";
    Append32(file, 2);
    // The samples start at byte 128, after the padded header.
    file.resize(128, '\0');
    // The samples are interleaved A, C, G, T per point, 8 bytes each: 60 points give 128 + 480 =
    // 608 bytes.
    for (std::size_t j = 0; j < samples; ++j)
        for (auto const& channel : channels) Append16(file, channel[j]);
    return file;
}

std::string AbifBytes(Channels const& channels) {
    uint32_t samples = static_cast<uint32_t>(channels[0].size());
    std::string file = "ABIF";
    Append16(file, 0);
    file += std::string(4, '\0');  // the directory entry: no name,
    Append32(file, 0);             // number 0,
    Append16(file, 0);             // type 0,
    Append16(file, 28);            // entries of 28 bytes,
    Append32(file, 6);             // six of them,
    Append32(file, 0);
    Append32(file, 128);  // from byte 128
    Append32(file, 0);
    file.resize(128, '\xff');
    auto entry = [&](std::string const& name, uint32_t number, uint16_t type, uint16_t size, uint32_t count,
                     uint32_t dataSize, std::string const& data) {
        file += name;
        Append32(file, number);
        Append16(file, type);
        Append16(file, size);
        Append32(file, count);
        Append32(file, dataSize);
        file += data;
        Append32(file, 0);
    };
    entry("FWO_", 1, 2, 1, 4, 4, "ACGT");
    entry("LANE", 1, 4, 2, 1, 2, std::string("\0\x50\0\0", 4));
    for (uint32_t k = 0; k < 4; ++k) {
        std::string offset;
        // The header (128) plus six 28-byte entries gives 296; each channel then takes 2 * samples
        // bytes: with 60 samples, 296, 416, 536 and 656.
        Append32(offset, 296 + k * 2 * samples);
        entry("DATA", 9 + k, 4, 2, samples, 2 * samples, offset);
    }
    for (auto const& channel : channels)
        for (uint16_t sample : channel) Append16(file, sample);
    return file;
}

SyntheticProject::SyntheticProject() : project(dir / "project") {
    MakeDir(project);
    for (char const* sub : {"edit_dir", "chromat_dir", "phd_dir", "poly_dir"}) MakeDir(project + "/" + sub);
}

RunResult SyntheticProject::Run(std::vector<std::string> args, std::string const& cwd,
                                std::vector<std::string> const& launcher) const {
    args.insert(args.begin(), WENDLARIC_PATH);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    // The leak checker of a sanitizer build cannot run under a tracer.
    std::vector<std::string> env;
    if (!launcher.empty()) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    return RunProgram(args, cwd.empty() ? project + "/edit_dir" : cwd, env);
}

std::string SyntheticProject::Written(std::vector<std::string> const& records, bool abi, bool poly) {
    std::string out;
    for (std::string const& name : records) {
        // An ABIF chromatogram is named without a suffix.
        out += "\nWriting chromat file ../chromat_dir/" + name + (abi ? "" : ".scf") + "\n";
        out += "Writing ../phd_dir/" + name + ".phd.1\n";
        if (poly) out += "Writing ../poly_dir/" + name + ".poly\n";
    }
    return out + "\n";
}
