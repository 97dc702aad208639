#pragma once

#include "data/iMessageRecords.h"
#include "screens/ChatList.h"
#include "screens/LoadingViewModel.h"
#include "screens/ScreenEnvironment.h"
#include "screens/UiTask.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace data {
class iMessageDatabase;
}

namespace screens {

class GroupChatDetailViewModel;

// The chat list: its state, the initial load (two pages of ten, narrated on the
// loading screen between short pauses), further pages as the last row comes into
// view, the Contacts banner and the error screens. Owned by shared_ptr (its tasks keep
// it alive); create it with create().
//
// Every load carries the generation it was started in. Starting a load again (refresh,
// "Try Again", a granted Contacts banner) makes every older load and page fetch stale:
// such a task ends at its next suspension, so it writes no state, moves no offset and
// sends no event.
class ContentViewModel : public QObject, public std::enable_shared_from_this<ContentViewModel> {
    Q_OBJECT
    Q_PROPERTY(ChatList* chats READ chatList CONSTANT)
    Q_PROPERTY(LoadingViewModel* loadingViewModel READ loadingViewModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(bool hasMoreChats READ hasMoreChats NOTIFY stateChanged)
    Q_PROPERTY(bool showContactsBanner READ showContactsBanner NOTIFY stateChanged)
    // Whether the banner's last change of visibility animates: only dismissing it does.
    // Notified ahead of the change it describes.
    Q_PROPERTY(bool bannerChangeAnimated READ bannerChangeAnimated NOTIFY bannerChangeAnimatedChanged)
    // "loading", "error", "empty" or "list": the one main element shown, in that order
    // of precedence.
    Q_PROPERTY(QString mainContent READ mainContent NOTIFY stateChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY stateChanged)

    // The error view: its layout follows the word "Permission" in the message.
    Q_PROPERTY(bool errorIsPermission READ errorIsPermission NOTIFY stateChanged)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY stateChanged)
    Q_PROPERTY(QString errorGlyph READ errorGlyph NOTIFY stateChanged)
    Q_PROPERTY(QString errorColor READ errorColor NOTIFY stateChanged)

    // The Contacts banner. The authorization status is read afresh whenever the banner
    // is drawn again.
    Q_PROPERTY(bool contactsDenied READ contactsDenied NOTIFY contactsStatusChanged)
    Q_PROPERTY(QString bannerDetail READ bannerDetail NOTIFY contactsStatusChanged)
    Q_PROPERTY(QString bannerButtonTitle READ bannerButtonTitle NOTIFY contactsStatusChanged)

    // Fixed texts and glyphs of the screen, by name.
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
    // The three numbered steps under the Full Disk Access error: number and text.
    Q_PROPERTY(QVariantList permissionSteps READ permissionSteps CONSTANT)

public:
    static constexpr std::int64_t kPageSize = 10;
    static constexpr int kInitialPages = 2;
    static constexpr std::size_t kMaxNarratedNames = 5;

    // database: the Messages database every load reads; the app passes the shared one.
    static std::shared_ptr<ContentViewModel> create(ScreenEnvironment environment,
                                                    std::shared_ptr<data::iMessageDatabase> database);
    ~ContentViewModel() override;

    ChatList* chatList() { return &chats_; }
    const std::vector<data::iMessageChatWithCount>& chats() const { return chats_.chats(); }
    LoadingViewModel* loadingViewModel() { return &loadingViewModel_; }
    bool isLoading() const { return isLoading_; }
    bool isLoadingMore() const { return isLoadingMore_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QString errorMessageText() const;
    std::int64_t totalChats() const { return totalChats_; }
    std::int64_t currentOffset() const { return currentOffset_; }
    bool hasMoreChats() const { return hasMoreChats_; }
    bool showContactsBanner() const { return showContactsBanner_; }
    bool bannerChangeAnimated() const { return bannerChangeAnimated_; }

    QString mainContent() const;
    bool refreshEnabled() const { return !isLoading_; }
    bool errorIsPermission() const;
    QString errorTitle() const;
    QString errorGlyph() const;
    QString errorColor() const;

    // Contacts access is restricted or denied: only System Settings can change it.
    bool contactsDenied() const;
    QString bannerDetail() const;
    QString bannerButtonTitle() const;

    QVariantMap labels() const;
    QVariantList permissionSteps() const;

    // The chat a row stands for, for the screen that opens it.
    static data::iMessageChatWithCount chatFromVariant(const QVariant& value);

    // The model of the screen of a chosen chat, on this list's database. It stays until
    // closeChat() (its page is gone) and its load, if one still runs, has ended.
    Q_INVOKABLE QObject* openChat(const QVariant& chat);
    Q_INVOKABLE void closeChat(QObject* chatModel);

public slots:
    // The screen appeared: announce it in the log and start the initial load.
    void handleAppear();
    // Starts the initial load from scratch; any load still running becomes stale.
    void loadChats();
    // A row came into view; the last one fetches the next page when there is one.
    void rowAppeared(qint64 chatId);
    void loadMoreChats();
    void openFullDiskAccessSettings();
    void grantContactsTapped(bool isDenied);
    void dismissContactsBanner();
    // Tells the views to read the Contacts authorization again.
    void refreshContactsStatus();

signals:
    void stateChanged();
    void contactsStatusChanged();
    void bannerChangeAnimatedChanged();

private:
    ContentViewModel(ScreenEnvironment environment, std::shared_ptr<data::iMessageDatabase> database);

    // A task of this screen: on its scheduler, logging to its log, failing into failurePath.
    UiTaskContext taskContext(std::string name, LoadToken load,
                              void (ContentViewModel::*failurePath)(std::exception_ptr));
    void log(const std::string& line) const;
    void setShowContactsBanner(bool shown, bool animated);
    void setBannerChangeAnimated(bool animated);
    void finishInitialLoad(std::size_t chatCount, double elapsedSeconds);
    void handleLoadFailure(std::exception_ptr error);
    void appendMoreChats(const std::vector<data::iMessageChatWithCount>& page, std::int64_t pageSize);
    void handleLoadMoreError(std::exception_ptr error);
    static std::vector<const data::iMessageChatWithCount*> unshownNamedChats(
        const std::vector<data::iMessageChatWithCount>& chats, const std::set<std::string>& shown);

    static UiTask loadInitialChats(UiTaskContext context, std::shared_ptr<ContentViewModel> self, double startTime);
    static UiTask fetchNextPage(UiTaskContext context, std::shared_ptr<ContentViewModel> self);
    static UiTask requestContactsFromBanner(UiTaskContext context, std::shared_ptr<ContentViewModel> self);

    ScreenEnvironment environment_;
    std::shared_ptr<data::iMessageDatabase> database_;
    ChatList chats_;
    LoadingViewModel loadingViewModel_;
    bool isLoading_ = false;
    bool isLoadingMore_ = false;
    std::optional<std::string> errorMessage_;
    std::int64_t totalChats_ = 0;
    std::int64_t currentOffset_ = 0;
    bool hasMoreChats_ = true;
    bool showContactsBanner_ = false;
    bool bannerChangeAnimated_ = false;
    // Every start of the initial load begins a new generation; older tasks end stale.
    LoadGenerations loads_;
    // The models of the chat screens on the stack.
    std::vector<std::shared_ptr<GroupChatDetailViewModel>> openChats_;
};

} // namespace screens
