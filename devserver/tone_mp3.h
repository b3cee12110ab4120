#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Mp3Tags {
    std::string title;
    std::string artist;
    std::string album;
    int year = 0;
};

// A WAV file (44.1 kHz, 16-bit mono) with the sum of the given sine frequencies, faded
// in and out so it does not click.
std::string MakeToneWav(const std::vector<double> &frequencies, double seconds);

// Encodes a tone with the `lame` program (128 kbit/s, ID3v1 and ID3v2 tags). False and a
// message when lame is missing or fails.
bool MakeToneMp3(const std::filesystem::path &target, const std::vector<double> &frequencies, double seconds,
                 const Mp3Tags &tags, std::string &error);
