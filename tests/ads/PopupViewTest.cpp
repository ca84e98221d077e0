/*
 * Runs PopupView components in a test world and checks which popups they open, after how much game
 * time, and what an answer logs. A test first puts the network state, settings or time scale in
 * place, then adds the view and runs frames, because the view acts on what it finds once the world
 * runs. Popups are read back through popups().openPopups() and answered there by button index,
 * with an id where it matters which one is meant. Effects show up in LogCapture, in the host's
 * openedUrls and in the flag PopupView::internet, which belongs to the class and not to one view.
 */
#include "ads/AdsFixture.h"
#include "common/GameVocabulary.h"

using namespace ads_test;

namespace {

using PopupViewTest = AdsWorld;
const std::string kPackage = "com.quillfen.nanaday";

PopupView& addPopupView(World& world, const std::string& name = "Popups") {
    return world.createObject(name).addComponent<PopupView>();
}

// Counts by title instead of taking the size of the list, so a popup of another kind that happens
// to be open cannot change the result.
size_t countTitled(const PopupModule& m, const std::string& title) {
    size_t n = 0;
    for (auto& p : m.openPopups())
        if (p.title == title) ++n;
    return n;
}

}  // namespace

TEST_F(PopupViewTest, NoInternetIsShownOncePerRunWhicheverViewSeesItFirst) {
    host->network = NetworkReachability::NotReachable;
    addPopupView(*world);
    world->runFrames(1);
    ASSERT_EQ(popups().openPopups().size(), 1u);
    OpenPopup p = popups().openPopups()[0];
    EXPECT_EQ(p.kind, PopupKind::Message);
    EXPECT_EQ(p.title, "No Internet!");
    EXPECT_EQ(p.message, "Please connect to internet and try again.");
    EXPECT_EQ(p.buttons, std::vector<std::string>{"Retry"});
    EXPECT_FALSE(PopupView::internet);

    // The second view meets a lost connection, a restored one and a lost one again over ten
    // frames. The count must stay at 1, so neither a new view nor a new loss brings the popup
    // back.
    addPopupView(*world, "Second");
    host->network = NetworkReachability::ViaLocalAreaNetwork;
    world->runFrames(5);
    host->network = NetworkReachability::NotReachable;
    world->runFrames(5);
    EXPECT_EQ(countTitled(popups(), "No Internet!"), 1u);

    LogCapture log;
    popups().answer(0);
    world->runFrames(1);
    EXPECT_EQ(log.count("Ok button Clicked"), 2u) << "both views listen";
}

TEST_F(PopupViewTest, ConnectedStartShowsNothing) {
    addPopupView(*world);
    // Five seconds also pass the two-second mark of the rate-us offer, which stays away here
    // because POP was never set.
    world->runFor(5);
    EXPECT_TRUE(popups().openPopups().empty());
    EXPECT_TRUE(PopupView::internet);
}

TEST_F(PopupViewTest, RateUsTwoSecondsAfterStartOnlyWithPopOneAndMgruZero) {
    struct Case {
        std::optional<int> pop, mgru, amazon;
        bool offered;
        std::string link;
    };
    // A missing POP means no offer, while a missing MGRU counts as 0: the second row has POP 1
    // alone and is offered. AmazonAds 1 picks the amzn link; 2 or no value picks the Play link.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false, ""},
        {1, std::nullopt, std::nullopt, true, "https://play.google.com/store/apps/details?id=" + kPackage},
        {1, 0, 1, true, "amzn://apps/android?p=" + kPackage},
        {1, 0, 2, true, "https://play.google.com/store/apps/details?id=" + kPackage},
        {1, 1, std::nullopt, false, ""},
        {2, 0, std::nullopt, false, ""},
        {0, 0, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "POP " << c.pop.value_or(-1) << " MGRU " << c.mgru.value_or(-1));
        // Each row needs fresh ads state and a fresh world, or the popup and settings of the row
        // before would leak in. The settings are written before the view is added.
        resetAdsState();
        makeWorld();
        if (c.pop) world->settings().setInt(game::keys::POP, *c.pop);
        if (c.mgru) world->settings().setInt(game::keys::MGRU, *c.mgru);
        if (c.amazon) world->settings().setInt(game::keys::AmazonAds, *c.amazon);
        addPopupView(*world);
        // 1.95 seconds must show nothing and 1.95 + 0.1 = 2.05 must show the offer, which brackets
        // the two-second delay without depending on the exact frame.
        world->runFor(1.95);
        EXPECT_TRUE(popups().openPopups().empty());
        world->runFor(0.1);
        ASSERT_EQ(popups().openPopups().size(), c.offered ? 1u : 0u);
        if (!c.offered) continue;
        OpenPopup p = popups().openPopups()[0];
        EXPECT_EQ(p.kind, PopupKind::RateUs);
        EXPECT_EQ(p.title, "Like this game?");
        EXPECT_EQ(p.message, "Please take a moment to rate it. Thanks for your support!");
        EXPECT_EQ(p.link, c.link);
    }
}

TEST_F(PopupViewTest, RateUsWaitsWhileTheGameIsPaused) {
    world->settings().setInt(game::keys::POP, 1);
    world->setTimeScale(0);
    addPopupView(*world);
    // Ten seconds at time scale 0 add nothing to the delay, so after the scale returns to 1 the
    // wait still takes its full two seconds.
    world->runFor(10);
    EXPECT_TRUE(popups().openPopups().empty());
    world->setTimeScale(1);
    world->runFor(2.05);
    EXPECT_EQ(popups().openPopups().size(), 1u);
}

TEST_F(PopupViewTest, DialogAndRateAnswersAreLoggedByEveryEnabledListener) {
    startAds();  // the facade listens to rate-us answers too
    PopupView& view = addPopupView(*world);
    world->runFrames(1);
    LogCapture log;

    view.OnDialogPopUp();
    OpenPopup d = popups().openPopups().back();
    EXPECT_EQ(d.kind, PopupKind::Dialog);
    EXPECT_EQ(d.title, "Quillfen");
    EXPECT_EQ(d.message, "Do you wants to know about Quillfen");
    EXPECT_EQ(d.buttons, (std::vector<std::string>{"Yes", "No"}));
    popups().answer(0, d.id);
    EXPECT_EQ(log.count("Yes button pressed"), 1u);
    EXPECT_EQ(host->openedUrls, std::vector<std::string>{d.link}) << "the popup opens the site";
    view.OnDialogPopUp();
    popups().answer(1, popups().openPopups().back().id);
    EXPECT_EQ(log.count("No button pressed"), 1u);

    view.OnRatePopUp();
    popups().answer(2, popups().openPopups().back().id);
    EXPECT_EQ(log.count("Declined Button pressed"), 2u) << "the facade and the view both listen";

    view.setEnabled(false);
    // Disabling the view stops it listening, but a direct call still opens the popup, so the
    // single log line comes from the facade.
    view.OnRatePopUp();
    popups().answer(1, popups().openPopups().back().id);
    EXPECT_EQ(log.count("Remind Button pressed"), 1u) << "only the facade now";
    for (const char* key : {game::keys::POP, game::keys::MGRU, game::keys::AmazonAds})
        EXPECT_FALSE(world->settings().hasKey(key)) << key << ": answers store nothing";
}
