/*
 * View model of the group chat list: it runs the first load and later paging against the database,
 * gives the views their texts, glyphs and state, and keeps alive the detail models it opens.
 * loadChats resets the state and starts loadInitialChats, which connects, counts, waits on the
 * Contacts request and then fetches pages while narrating progress; reaching the last row starts
 * loadMoreChats, whose fetchNextPage appends one page. Failures reach handleLoadFailure or
 * handleLoadMoreError, and every state change emits stateChanged, which also redraws the Contacts
 * banner.
 */
#include "screens/ContentViewModel.h"

#include "data/ContactsManager.h"
#include "data/iMessageDatabase.h"
#include "platform/FixedDecimal.h"
#include "screens/ChatLoadFailure.h"
#include "screens/GroupChatDetailViewModel.h"
#include "screens/SymbolTable.h"

#include <QJSEngine>

#include <chrono>

namespace screens {

using namespace std::chrono_literals;

namespace {

QString glyph(const char* symbolName)
{
    return symbolGlyph(QString::fromUtf8(symbolName)).text;
}

std::string elapsedMilliseconds(double seconds)
{
    // Seconds to milliseconds with two decimals: 1.23456 becomes "1234.56".
    return platform::formatFixed(seconds * 1000.0, 2);
}

} // namespace

std::shared_ptr<ContentViewModel> ContentViewModel::create(ScreenEnvironment environment,
                                                           std::shared_ptr<data::iMessageDatabase> database)
{
    // Always owned by a shared_ptr, because the task methods call shared_from_this and
    // weak_from_this, which need an existing owner.
    return std::shared_ptr<ContentViewModel>(new ContentViewModel(std::move(environment), std::move(database)));
}

// loadingViewModel_ reads environment_ after it is moved in, which relies on environment_ being
// declared before loadingViewModel_.
ContentViewModel::ContentViewModel(ScreenEnvironment environment, std::shared_ptr<data::iMessageDatabase> database)
    : environment_(std::move(environment)),
      database_(std::move(database)),
      loadingViewModel_(environment_.random, environment_.clock)
{
    // The views only borrow the model and its parts; the owners are shared_ptrs.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&chats_, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&loadingViewModel_, QJSEngine::CppOwnership);
    // The banner is drawn again whenever the screen's state changes.
    connect(this, &ContentViewModel::stateChanged, this, &ContentViewModel::contactsStatusChanged);
}

ContentViewModel::~ContentViewModel() = default;

QString ContentViewModel::errorMessageText() const
{
    return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
}

QString ContentViewModel::mainContent() const
{
    // Loading wins over an error and an error over an empty list, so a failed first load shows
    // "error", not "empty".
    if (isLoading_)
        return QStringLiteral("loading");
    if (errorMessage_)
        return QStringLiteral("error");
    if (chats_.empty())
        return QStringLiteral("empty");
    return QStringLiteral("list");
}

bool ContentViewModel::errorIsPermission() const
{
    // Both the permission-denied text and the generic text of chatLoadFailure start with
    // "Permission", so only a missing database gets the "Oops!" title and red color.
    return errorMessage_ && errorMessage_->find("Permission") != std::string::npos;
}

QString ContentViewModel::errorTitle() const
{
    return errorIsPermission() ? QStringLiteral("Permission Required") : QStringLiteral("Oops!");
}

QString ContentViewModel::errorGlyph() const
{
    return errorIsPermission() ? glyph("lock.shield.fill") : glyph("exclamationmark.triangle.fill");
}

QString ContentViewModel::errorColor() const
{
    return errorIsPermission() ? QStringLiteral("orange") : QStringLiteral("red");
}

bool ContentViewModel::contactsDenied() const
{
    // Read afresh on each call, so re-emitting contactsStatusChanged is enough to update the
    // banner texts.
    return data::ContactsManager::shared().authorizationStatus() == platform::ContactsAuthorizationStatus::denied;
}

QString ContentViewModel::bannerDetail() const
{
    return contactsDenied() ? QStringLiteral("Open System Settings to grant Contacts access.")
                            : QStringLiteral("Grant Contacts access so we can show contact names.");
}

QString ContentViewModel::bannerButtonTitle() const
{
    return contactsDenied() ? QStringLiteral("Open Settings") : QStringLiteral("Grant Access");
}

QVariantMap ContentViewModel::labels() const
{
    return {
        {QStringLiteral("title"), QStringLiteral("Group Chats")},
        {QStringLiteral("refreshGlyph"), glyph("arrow.clockwise")},
        {QStringLiteral("backGlyph"), glyph("chevron.left")},
        {QStringLiteral("loadingTitle"), QStringLiteral("Loading Your Group Chats")},
        {QStringLiteral("emptyGlyph"), glyph("message.fill")},
        {QStringLiteral("emptyText"), QStringLiteral("No chats found")},
        {QStringLiteral("openSystemSettings"), QStringLiteral("Open System Settings")},
        {QStringLiteral("openSystemSettingsGlyph"), glyph("gear")},
        {QStringLiteral("tryAgain"), QStringLiteral("Try Again")},
        {QStringLiteral("tryAgainGlyph"), glyph("arrow.clockwise")},
        {QStringLiteral("bannerGlyph"), glyph("person.crop.circle.badge.questionmark")},
        {QStringLiteral("bannerTitle"), QStringLiteral("Seeing phone numbers instead of names?")},
        {QStringLiteral("dismissGlyph"), glyph("xmark")},
        {QStringLiteral("groupChat"), QStringLiteral("Group Chat")},
        {QStringLiteral("groupChatGlyph"), glyph("person.3.fill")},
        {QStringLiteral("messages"), QStringLiteral("messages")},
        {QStringLiteral("loadingMore"), QStringLiteral("Loading more chats...")},
    };
}

QVariantList ContentViewModel::permissionSteps() const
{
    auto row = [](const char* number, const char* text) {
        return QVariantMap{{QStringLiteral("number"), QString::fromUtf8(number)},
                           {QStringLiteral("text"), QString::fromUtf8(text)}};
    };
    return {
        row("1.", "Click 'Open System Settings' above"),
        row("2.", "Find 'Murmurex' and toggle it ON"),
        row("3.", "Click 'Try Again' to reload"),
    };
}

data::iMessageChatWithCount ContentViewModel::chatFromVariant(const QVariant& value)
{
    // A variant that does not hold a chat yields a default-constructed one.
    return value.value<data::iMessageChatWithCount>();
}

QObject* ContentViewModel::openChat(const QVariant& chat)
{
    std::shared_ptr<GroupChatDetailViewModel> model = GroupChatDetailViewModel::create(
        environment_, database_, chatFromVariant(chat));
    // The detail model stays alive in openChats_ until closeChat; the caller only borrows the raw
    // pointer.
    openChats_.push_back(model);
    return model.get();
}

void ContentViewModel::closeChat(QObject* chatModel)
{
    // Matched by pointer identity; an unknown pointer leaves the list unchanged.
    std::erase_if(openChats_, [chatModel](const auto& open) { return open.get() == chatModel; });
}

void ContentViewModel::log(const std::string& line) const
{
    environment_.log->writeLine(line);
}

UiTaskContext ContentViewModel::taskContext(std::string name, LoadToken load,
                                            void (ContentViewModel::*failurePath)(std::exception_ptr))
{
    UiTaskContext context{
        .scheduler = environment_.scheduler, .name = std::move(name), .log = environment_.log, .load = std::move(load)};
    if (failurePath) {
        // Holds only a weak pointer, so a pending task never keeps the model alive; once it is
        // gone the failure is dropped.
        context.onFailure = [model = weak_from_this(), failurePath](std::exception_ptr failure) {
            if (auto self = model.lock())
                ((*self).*failurePath)(failure);
        };
    }
    return context;
}

void ContentViewModel::handleAppear()
{
    const std::string rule(60, '=');
    log("\n" + rule);
    log("🎬 [App] ContentView appeared, starting app initialization...");
    log(rule);
    loadChats();
}

void ContentViewModel::loadChats()
{
    log("\n🚀 [UI] Starting loadChats()");
    environment_.events.captureEvent("chats_load_started");
    // Taken before the reset so the logged load time covers the whole first load.
    const double startTime = environment_.clock->absoluteTime();

    // Whatever still runs from an earlier start is void from here on.
    LoadToken load = loads_.begin();
    isLoading_ = true;
    errorMessage_.reset();
    loadingViewModel_.reset();
    currentOffset_ = 0;
    hasMoreChats_ = true;
    // Empties the rows, which resets the list model for the views.
    chats_.assign({});
    // A page fetch in flight belongs to the old list; it will be dropped, so it must
    // not keep paging blocked.
    isLoadingMore_ = false;
    emit stateChanged();

    // The shared self passed in keeps the model, and so the references the coroutine takes below,
    // alive until it finishes.
    loadInitialChats(taskContext("loadChats", std::move(load), &ContentViewModel::handleLoadFailure), shared_from_this(),
                     startTime);
}

UiTask ContentViewModel::loadInitialChats(UiTaskContext, std::shared_ptr<ContentViewModel> self, double startTime)
{
    LoadingViewModel& loading = self->loadingViewModel_;
    data::iMessageDatabase& database = *self->database_;

    loading.setCurrentOperation(QStringLiteral("Connecting to iMessage..."));
    loading.setProgress(0);
    loading.addMessage(QStringLiteral("Opening iMessage database"), QStringLiteral("🔗"));
    co_await pause(300ms);

    std::exception_ptr failure;
    std::int64_t count = 0;
    // A failure to connect or count stops the load before any row is shown, through the same
    // handler as the task's own failure path.
    try {
        database.connect();
        count = database.getGroupChatCount();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->handleLoadFailure(failure);
        co_return;
    }
    self->totalChats_ = count;
    loading.chatsDiscovered(count);
    self->log("📊 [UI] Found " + std::to_string(count) + " total group chats");
    emit self->stateChanged();
    co_await pause(500ms);

    // Waits for the user's answer when the system asks; the answer itself does not
    // matter here, the banner looks at the status at the end.
    co_await completion<data::ContactsAccessReply>([](std::function<void(data::ContactsAccessReply)> done) {
        data::ContactsManager::shared().requestAccess(std::move(done));
    });

    // accumulated grows by each page and is assigned whole; ChatList::assign sees the extension
    // and inserts only the new rows.
    std::vector<data::iMessageChatWithCount> accumulated;
    // Names already narrated on the loading screen, so each one appears at most once, up to
    // kMaxNarratedNames.
    std::set<std::string> narrated;
    int fullPages = 0;
    while (true) {
        std::vector<data::iMessageChatWithCount> page;
        try {
            page = database.getGroupChatsWithCounts(kPageSize, self->currentOffset_);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            self->handleLoadFailure(failure);
            co_return;
        }
        // An empty page means the previous page ended exactly at the last chat.
        if (page.empty()) {
            self->hasMoreChats_ = false;
            emit self->stateChanged();
            break;
        }
        const std::size_t pageLength = page.size();
        accumulated.insert(accumulated.end(), page.begin(), page.end());
        self->currentOffset_ += static_cast<std::int64_t>(pageLength);
        self->chats_.assign(accumulated);
        emit self->stateChanged();

        if (narrated.size() < kMaxNarratedNames) {
            const auto candidates = unshownNamedChats(accumulated, narrated);
            if (!candidates.empty()) {
                // Candidates all have a display name, and the pointers into accumulated are used
                // before it grows again.
                const std::string name = *candidates[self->environment_.random->index(candidates.size())]->displayName();
                narrated.insert(name);
                loading.loadingChat(QString::fromStdString(name));
            }
        }
        co_await pause(200ms);

        // A page shorter than kPageSize is the last one.
        if (pageLength < static_cast<std::size_t>(kPageSize)) {
            self->hasMoreChats_ = false;
            emit self->stateChanged();
            break;
        }
        // After kInitialPages full pages the first load stops with hasMoreChats_ still true,
        // leaving the rest to paging.
        if (++fullPages == kInitialPages)
            break;
    }

    loading.loadingComplete(static_cast<std::int64_t>(accumulated.size()));
    co_await pause(500ms);

    const double elapsed = self->environment_.clock->absoluteTime() - startTime;
    self->finishInitialLoad(accumulated.size(), elapsed);
}

std::vector<const data::iMessageChatWithCount*> ContentViewModel::unshownNamedChats(
    const std::vector<data::iMessageChatWithCount>& chats, const std::set<std::string>& shown)
{
    // The returned pointers point into chats and are valid only while that vector is unchanged.
    std::vector<const data::iMessageChatWithCount*> unshown;
    for (const data::iMessageChatWithCount& chat : chats) {
        const std::optional<std::string> name = chat.displayName();
        if (name && !shown.contains(*name))
            unshown.push_back(&chat);
    }
    return unshown;
}

void ContentViewModel::finishInitialLoad(std::size_t chatCount, double elapsedSeconds)
{
    isLoading_ = false;
    // The banner appears without animation once loading ends.
    setBannerChangeAnimated(false);
    // Any status other than authorized, including one not yet decided, shows the banner.
    showContactsBanner_ =
        data::ContactsManager::shared().authorizationStatus() != platform::ContactsAuthorizationStatus::authorized;
    emit stateChanged();
    environment_.events.captureEvent("chats_loaded",
                                     {{"chat_count", static_cast<std::int64_t>(chatCount)}, {"has_more", hasMoreChats_}});
    log("✅ [UI] Initial " + std::to_string(chatCount) + " chats loaded in " + elapsedMilliseconds(elapsedSeconds) +
        "ms. More chats available: " + (hasMoreChats_ ? "true" : "false"));
}

void ContentViewModel::handleLoadFailure(std::exception_ptr error)
{
    // Only the generic kind logs its description; the two known kinds only set the text and send
    // the event.
    const ChatLoadFailure failure = chatLoadFailure(error);
    errorMessage_ = failure.message;
    isLoading_ = false;
    emit stateChanged();
    environment_.events.captureEvent("chats_load_error", {{"error_type", failure.errorType}});
    if (failure.kind == ChatLoadFailure::Kind::other)
        log("❌ [ContentView] Error loading chats: " + failure.description);
}

void ContentViewModel::rowAppeared(qint64 chatId)
{
    // Only the last row starts paging, compared by chat id.
    if (chats_.empty() || chats_.chats().back().id() != chatId)
        return;
    if (hasMoreChats_ && !isLoadingMore_)
        loadMoreChats();
}

void ContentViewModel::loadMoreChats()
{
    // While the initial load runs, the list it is building is not the one to extend.
    if (isLoadingMore_ || !hasMoreChats_ || isLoading_)
        return;
    log("📥 [UI] Loading more chats from offset " + std::to_string(currentOffset_));
    isLoadingMore_ = true;
    emit stateChanged();
    // Uses the current load's token instead of starting a new one, so a later loadChats voids this
    // fetch too.
    fetchNextPage(taskContext("loadMoreChats", loads_.current(), &ContentViewModel::handleLoadMoreError),
                  shared_from_this());
}

UiTask ContentViewModel::fetchNextPage(UiTaskContext, std::shared_ptr<ContentViewModel> self)
{
    std::vector<data::iMessageChatWithCount> page;
    std::exception_ptr failure;
    try {
        // The offset is read when the task runs, after the loads started before it have advanced
        // it.
        page = self->database_->getGroupChatsWithCounts(kPageSize, self->currentOffset_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        self->handleLoadMoreError(failure);
    else
        self->appendMoreChats(page, kPageSize);
    // Makes the one step a coroutine: it runs on its own turn, not inside loadMoreChats().
    co_return;
}

void ContentViewModel::appendMoreChats(const std::vector<data::iMessageChatWithCount>& page, std::int64_t pageSize)
{
    // With a page size of 50, a page of 20 is appended and ends paging; an empty page ends it too.
    if (static_cast<std::int64_t>(page.size()) < pageSize) {
        hasMoreChats_ = false;
        log("✅ [UI] No more chats to load");
    }
    if (page.empty()) {
        // Even an empty page must clear the flag, or rowAppeared would never fetch again.
        isLoadingMore_ = false;
        emit stateChanged();
        return;
    }
    chats_.append(page);
    currentOffset_ += static_cast<std::int64_t>(page.size());
    log("✅ [UI] Loaded " + std::to_string(page.size()) + " more chats. Total: " + std::to_string(chats_.chats().size()));
    isLoadingMore_ = false;
    emit stateChanged();
}

void ContentViewModel::handleLoadMoreError(std::exception_ptr error)
{
    log("❌ [UI] Error loading more chats: " + chatLoadFailure(error).description);
    isLoadingMore_ = false;
    // Paging stays off after an error until loadChats starts over.
    hasMoreChats_ = false;
    emit stateChanged();
}

void ContentViewModel::openFullDiskAccessSettings()
{
    environment_.systemSettings->openPrivacyPane(platform::SystemSettings::fullDiskAccessAnchor);
}

void ContentViewModel::grantContactsTapped(bool isDenied)
{
    environment_.events.captureEvent("contacts_banner_grant_clicked");
    // A denied status opens the Contacts privacy pane instead of requesting access.
    if (isDenied) {
        environment_.systemSettings->openPrivacyPane(platform::SystemSettings::contactsAnchor);
        return;
    }
    // Nothing waits on the answer on screen, so a failure needs no more than its line.
    requestContactsFromBanner(taskContext("requestContactsAccess", LoadToken(), nullptr), shared_from_this());
}

UiTask ContentViewModel::requestContactsFromBanner(UiTaskContext, std::shared_ptr<ContentViewModel> self)
{
    const data::ContactsAccessReply reply = co_await completion<data::ContactsAccessReply>(
        [](std::function<void(data::ContactsAccessReply)> done) {
            data::ContactsManager::shared().requestAccess(std::move(done));
        });
    // A failed request counts as a refusal and changes nothing.
    if (!reply.granted || reply.error)
        co_return;
    // Once access is granted the banner hides without animation and the list reloads from the
    // start.
    self->setShowContactsBanner(false, false);
    self->loadChats();
}

void ContentViewModel::dismissContactsBanner()
{
    environment_.events.captureEvent("contacts_banner_dismissed");
    // A dismissal by the user is animated.
    setShowContactsBanner(false, true);
}

void ContentViewModel::setShowContactsBanner(bool shown, bool animated)
{
    // Set before the state change, so views reacting to stateChanged already read the right
    // animation flag.
    setBannerChangeAnimated(animated);
    showContactsBanner_ = shown;
    emit stateChanged();
}

void ContentViewModel::setBannerChangeAnimated(bool animated)
{
    // Emits only on an actual change.
    if (bannerChangeAnimated_ == animated)
        return;
    bannerChangeAnimated_ = animated;
    emit bannerChangeAnimatedChanged();
}

void ContentViewModel::refreshContactsStatus()
{
    // Makes the views read the Contacts status and the texts derived from it again.
    emit contactsStatusChanged();
}

} // namespace screens
