// Damaged sound files, as an unlucky user or an attacker has them: small
// valid files of every format the program plays, changed at random from a
// fixed seed (header bytes changed, the file cut short, runs of bytes
// inserted or zeroed, a size field made absurd).
#ifndef SOLVANE_TESTS_DAMAGED_FILES_H
#define SOLVANE_TESTS_DAMAGED_FILES_H

#include <string>
#include <vector>

struct DamagedFile {
    std::string path;
    std::string format; // "wav", "mp3-id3", ...
    std::string damage; // "header", "cut", ...
};

// Writes the valid files into folder, then perDamage damaged copies of each
// for each kind of damage; the same seed gives the same damage. The valid
// files come first, their damage "none".
std::vector<DamagedFile> WriteDamagedFiles(const std::string &folder, unsigned seed, int perDamage);

#endif
