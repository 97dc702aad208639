/*
 * Builds the huge texts once and writes a home folder around them: a Contacts store naming Ann and
 * Carol with their huge names, and a Messages database with two group chats of the same three
 * handles. Bob has no contact, so only his huge address can name him.
 */
#include "HugeTextsHome.h"

#include "data/iMessageDatabase.h"
#include "fixtures/AddressBookBuilder.h"
#include "fixtures/MessagesDbBuilder.h"
#include "fixtures/RepeatedText.h"

namespace testing_support {

namespace {

using fixtures::filled;
using fixtures::repeated;

HugeTexts makeHugeTexts()
{
    HugeTexts texts;
    texts.chatName = "Road Trip Planning " +
                     filled("Day 1: we leave at dawn and drive until the coffee runs out. ", 1'000'000);
    texts.annName = "Ann " + filled("Lee, Esq., of the Lakeside Book Club and the Thursday Choir; ", 1'000'000);
    texts.bobAddress = filled("bob.", 1'000'000) + "bob@example.com";
    // One woman emoji plus 29 combining acute accents is 30 code points, so the 31st is the U+200D
    // joiner that the header's cut lands on.
    texts.carolName = repeated("\U0001F469" + repeated("\u0301", 29) + "\u200D\U0001F469", 1000);
    const char* const authors[] = {"Ann", "Bob", "Carol"};
    for (int i = 0; i < 3; ++i) {
        texts.messages[i] = std::string("Pasted by ") + authors[i] + ":\n" +
                            filled("2024-03-01 12:00:01 INFO request served in 3 ms \u2705\n", 5'000'000);
    }
    return texts;
}

} // namespace

const HugeTexts& hugeTexts()
{
    // A function-local static: built on the first call and shared by every later one.
    static const HugeTexts texts = makeHugeTexts();
    return texts;
}

void writeHugeTextsHome(const std::filesystem::path& home)
{
    const HugeTexts& texts = hugeTexts();
    {
        fixtures::AddressBookBuilder book(fixtures::AddressBookBuilder::storePath(home));
        book.addContact({.firstName = texts.annName, .phoneNumbers = {"+1 555 010 0001"}});
        book.addContact({.firstName = texts.carolName, .phoneNumbers = {"+1 555 010 0003"}});
    }
    const std::filesystem::path file = data::messagesDatabasePath(home);
    std::filesystem::create_directories(file.parent_path());
    fixtures::MessagesDbBuilder db(file);
    db.begin();
    const std::int64_t people[] = {db.addHandle("+15550100001"), db.addHandle(texts.bobAddress),
                                   db.addHandle("+15550100003")};
    const std::int64_t named = db.addGroupChat(texts.chatName);
    const std::int64_t unnamed = db.addGroupChat(std::nullopt);
    // Both chats get all three people as members.
    for (const std::int64_t chat : {named, unnamed}) {
        for (const std::int64_t person : people)
            db.addMember(chat, person);
    }
    using fixtures::messagesDate;
    for (int i = 0; i < 10; ++i) {
        // Ten short messages a day apart, April 1 to 10 at 9:00, sent in turn by Ann, Bob and
        // Carol; the named chat gets "See you at 8?" to "See you at 17?".
        const std::int64_t at = messagesDate(2025, 4, 1 + i, 9);
        db.addText(named, people[i % 3], "See you at " + std::to_string(8 + i) + "?", at);
        db.addText(unnamed, people[i % 3], "Short message " + std::to_string(i + 1), at);
    }
    for (int i = 0; i < 3; ++i) {
        // The huge messages come on April 20 to 22, after every short one, so they are the newest
        // in the chat.
        const std::int64_t at = messagesDate(2025, 4, 20 + i, 18);
        const std::int64_t message = db.addText(named, people[i], texts.messages[i], at);
        // Everyone else reacts, the user too: a perfect score.
        for (const std::int64_t reactor : {people[(i + 1) % 3], people[(i + 2) % 3], std::int64_t{0}})
            db.addReaction(named, reactor, message, fixtures::Reaction::loved, at + 60'000'000'000);
    }
    db.commit();
}

} // namespace testing_support
