#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testing_support {

// The texts of a home folder whose people paste documents where a few words belong.
struct HugeTexts {
    std::string chatName; // about 1 MB
    std::string annName; // Ann's Contacts name, about 1 MB
    std::string bobAddress; // Bob's handle, an e-mail address of about 1 MB
    // Carol's Contacts name: 1,000 emoji whose cut to 31 code points ends in a ZERO
    // WIDTH JOINER, which would glue it to the next one.
    std::string carolName;
    // One message by each of them, about 5 MB, that everyone else reacted to.
    std::string messages[3];
};

// Made once and kept for the process.
const HugeTexts& hugeTexts();

// Writes the Messages database and the Contacts store of a home folder with two group
// chats of Ann, Bob and Carol: one named hugeTexts().chatName, holding the three huge
// messages and a few short ones, and one without a name, so the chat list names it by
// its members.
void writeHugeTextsHome(const std::filesystem::path& home);

} // namespace testing_support
