// The settings dialog and its Appearance page in the real window: the frame's geometry in both modes,
// the tabs' looks, one page per section, Close and the click catcher, the key scope; the tiles'
// looks and accessibility, and the art styles' drawings.
#include "component_host.hpp"
#include "window_fixture.hpp"

#include "ui/main_view.hpp"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <fmt/format.h>

namespace velto::ui {
namespace {

using testing::calls;

// Appends to the one log that all the handlers share, so a test can check the text and the order
// of calls from different handlers by comparing a single vector.
void record(std::string call) { calls().push_back(std::move(call)); }

// Searches depth first through the visual children, testing the root before its children, and
// returns the first item with that exact object name, or null. It needs no window fixture, so the
// ArtStyleTile test can use it on a tile made by a ComponentHost.
QQuickItem* find_named(QQuickItem* root, const char* name) {
    if (root->objectName() == QLatin1String(name)) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = find_named(child, name)) return found;
    return nullptr;
}

// Opens the settings dialog in an active window and turns what the window reports into short texts
// in calls(). The tests change the window through state() and then read geometry, colours and
// accessible states back from items found by object name.
class SettingsDialogTest : public testing::WindowTest {
protected:
    // The base SetUp comes first because the window is used straight after it. The window must be
    // active before the key test can expect an active focus item, and a failed wait returns here,
    // which makes GoogleTest skip the test body. The dialog is opened last, with the handlers
    // already in place.
    void SetUp() override {
        WindowTest::SetUp();
        MainWindowHandlers handlers;
        handlers.command = [](WindowCommand command) { record(fmt::format("command({})", int(command))); };
        handlers.settings_section_chosen = [](int section) { record(fmt::format("section({})", section)); };
        handlers.settings_row_activated = [](int row) { record(fmt::format("row({})", row)); };
        // The result says whether the program used the key. Only "a" counts as used, while both
        // keys are logged, so the key test can tell a key that was offered and declined from one
        // that never arrived.
        handlers.key_pressed = [](const QString& key) {
            record(fmt::format("key {}", key.toStdString()));
            return key == QStringLiteral("a");
        };
        main_window_set_handlers(*window, handlers);
        window->show();
        window->quick_window().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->quick_window()));
        state().set_settings_open(true);
    }

    // Maps the item's own rectangle into the other item's coordinates, so an expected value does
    // not depend on where the dialog sits in the window. If either name is not found the result is
    // an empty rectangle, and the comparison fails instead of the test crashing.
    QRectF rect_in(const char* name, const char* ancestor) {
        QQuickItem* it = item(name);
        QQuickItem* base = item(ancestor);
        if (it == nullptr || base == nullptr) return {};
        return it->mapRectToItem(base, QRectF(0, 0, it->width(), it->height()));
    }
    QRectF scene_rect(QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); }
    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. A
    // missing child is therefore reported by name here and null goes back to the caller.
    QQuickItem* under(QQuickItem* root, const char* name) {
        QQuickItem* found = find_in(root, QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Switches accessibility on before asking, so the answer does not depend on an assistive
    // client having done so earlier.
    QAccessibleInterface* accessible(QQuickItem* it) {
        QAccessible::setActive(true);
        return QAccessible::queryAccessibleInterface(it);
    }
    // A rectangle's border is a grouped QML property, held as an object of its own, so its width
    // is read in two steps: first the border object, then the width on it.
    static qreal border(QQuickItem* rectangle) { return rectangle->property("border").value<QObject*>()->property("width").toReal(); }
    static QColor border_colour(QQuickItem* rectangle) {
        return rectangle->property("border").value<QObject*>()->property("color").value<QColor>();
    }
    // Counts the page holders whose "item" property is set. The nine holders are found by name
    // whether or not they have a page, so the count tells loaded pages from empty holders.
    int page_count() {
        int n = 0;
        for (const char* page : {"AppearancePage", "AccessibilityPage", "LibraryPage", "SteamPage", "DownloadsPage",
                                 "OtherStoresPage", "ControllerPage", "SoundPage", "MoreArtPage"})
            n += item(page)->property("item").value<QObject*>() != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(SettingsDialogTest, FrameGeometryInBothModes) {
    // In Play the inset is a twentieth of the width: 96 of 1920 and 64 of 1280. In all three cases
    // the page starts 28 after the tabs: 195 + 28 = 223 and 260 + 28 = 288.
    const struct {
        const char* name;
        bool play;
        int w, h;
        qreal inset, tab_w, tab_h, page_x;
        int title_px;
    } cases[] = {
        {"Manage 1280x800", false, 1280, 800, 28, 195, 45, 223, 27},
        {"Play 1920x1080", true, 1920, 1080, 96, 260, 60, 288, 36},
        {"Play 1280x720", true, 1280, 720, 64, 260, 60, 288, 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state().set_play_mode(c.play);
        resize(c.w, c.h);
        // The inset is taken off both sides. For Play at 1920x1080 this leaves 1920 - 192 = 1728
        // by 1080 - 192 = 888, and a page area 1728 - 288 = 1440 wide.
        const qreal wi = c.w - 2 * c.inset;
        const qreal hi = c.h - 2 * c.inset;
        EXPECT_EQ(rect_in("settingsDialog", "mainView"), QRectF(0, 0, c.w, c.h));
        EXPECT_EQ(rect_in("settingsColumn", "settingsDialog"), QRectF(c.inset, c.inset, wi, hi));
        EXPECT_EQ(rect_in("settingsKeyScope", "settingsDialog"), QRectF(0, 0, 0, c.h));
        // Tabs are stacked with 4 between them, so tab 8 starts at 8 * 49 = 392 in Manage and at 8
        // * 64 = 512 in Play.
        for (int k = 0; k < 9; ++k) {
            const std::string tab = fmt::format("settingsTab{}", k);
            EXPECT_EQ(rect_in(tab.c_str(), "settingsTabColumn"), QRectF(0, k * (c.tab_h + 4), c.tab_w, c.tab_h)) << tab;
        }
        const QRectF page_area = rect_in("settingsPageArea", "settingsBody");
        EXPECT_EQ(page_area.x(), c.page_x);
        EXPECT_EQ(page_area.width(), wi - c.page_x);
        EXPECT_EQ(rect_in("AppearancePage", "settingsPageArea").topLeft(), QPointF(0, 0));
        EXPECT_EQ(item("settingsTitle")->property("font").value<QFont>().pixelSize(), c.title_px);

        // Title, body and footer 16 apart; Close flush with the column's right edge, its caption's
        // size plus 20 by 10.
        const qreal title_h = item("settingsTitle")->height();
        // QRectF::bottom() is y plus height, without the one-pixel offset that QRect has, so the
        // 16 can be added to it directly.
        const QRectF body = rect_in("settingsBody", "settingsColumn");
        EXPECT_EQ(body.y(), title_h + 16);
        EXPECT_EQ(rect_in("settingsFooter", "settingsColumn").y(), body.bottom() + 16);
        // Tabs taller than the body scroll in it, so the footer with Close stays in the column.
        EXPECT_EQ(rect_in("settingsFooter", "settingsColumn").bottom(), hi);
        QQuickItem* close = item("settingsCloseButton");
        QQuickItem* caption = under(close, "caption");
        EXPECT_EQ(close->width(), caption->implicitWidth() + 20);
        EXPECT_EQ(close->height(), caption->implicitHeight() + 10);
        EXPECT_EQ(close->x() + close->width(), wi);
        // A tab is three times the text size in height, so the caption is expected at 45 / 3 = 15
        // in Manage and 60 / 3 = 20 in Play.
        EXPECT_EQ(caption->property("font").value<QFont>().pixelSize(), c.tab_h / 3);
    }
}

TEST_F(SettingsDialogTest, TabsShowTheSectionAndTheCursorAndOnePageExistsAtATime) {
    lay_out();
    struct Case {
        int section;
        bool in_section;
        const char* page;
    };
    // The page expected for a section does not follow the order of names in page_count(): section
    // 5 is MoreArtPage and section 8 is OtherStoresPage. The cases also mix the cursor being on
    // the tabs with it being inside the section.
    for (const Case c : {Case{0, false, "AppearancePage"}, Case{7, false, "ControllerPage"}, Case{8, true, "OtherStoresPage"},
                         Case{3, true, "SteamPage"}, Case{5, false, "MoreArtPage"}}) {
        SCOPED_TRACE(c.section);
        state().set_settings_section(c.section);
        state().set_settings_in_section(c.in_section);
        lay_out();
        for (int k = 0; k < 9; ++k) {
            QQuickItem* tab = item(fmt::format("settingsTab{}", k).c_str());
            QQuickItem* frame = under(tab, "frame");
            const bool selected = k == c.section;
            // The fill and the caption colour follow the section alone. QColor built from such a
            // number ignores the alpha byte and is opaque, which is why the clear case needs
            // Qt::transparent.
            EXPECT_EQ(frame->property("color").value<QColor>(), selected ? QColor(0xff232733) : QColor(Qt::transparent)) << k;
            // The 3 px border marks the cursor, which is on the tabs only while it is not in the
            // section. With section 3 and in_section true, tab 3 keeps its fill but has no border.
            EXPECT_EQ(border(frame), selected && !c.in_section ? 3 : 0) << k;
            EXPECT_EQ(under(tab, "caption")->property("color").value<QColor>(), selected ? QColor(0xfff3f4f7) : QColor(0xffa8aebd));
            EXPECT_EQ(under(tab, "caption")->x(), 14);
            EXPECT_EQ(accessible(tab)->state().selected, selected) << k;
        }
        EXPECT_EQ(page_count(), 1);
        EXPECT_NE(item(c.page)->property("item").value<QObject*>(), nullptr);
    }
    EXPECT_EQ(item("settingsTitle")->property("text").toString(), QStringLiteral("Settings"));

    // A section outside 0 to 8: no tab selected, no page, the body still between title and footer.
    state().set_settings_section(9);
    lay_out();
    EXPECT_EQ(page_count(), 0);
    for (int k = 0; k < 9; ++k) EXPECT_FALSE(accessible(item(fmt::format("settingsTab{}", k).c_str()))->state().selected);
}

TEST_F(SettingsDialogTest, ClicksAndKeysGoToTheProgram) {
    state().set_play_mode(false);
    resize(1280, 1080);
    // Takes a point in the item's own coordinates, maps it to the scene and rounds it to whole
    // pixels. The click goes to the window at that point, so it reaches whatever is on top there,
    // and the control has to be in view.
    auto click = [&](QQuickItem* it, QPointF at) {
        QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, it->mapToScene(at).toPoint());
    };
    click(item("settingsTab4"), {150, 20});  // right of the caption
    click(item("settingsTab0"), {20, 20});   // the tab already selected
    click(item("settingsCloseButton"), {5, 5});
    // Rows on this page run on across the groups: icon tiles 0 to 2 are rows 0 to 2 and art styles
    // 0 to 7 are rows 3 to 10. Art style tile 6 therefore reports row 3 + 6 = 9, followed by cover
    // fit at 11 and trailers at 12.
    click(item("appIconTile1"), {75, 170});
    click(item("artStyleTile6"), {66, 55});
    click(item("coverFitToggle"), {10, 10});
    click(item("trailersToggle"), {10, 10});
    EXPECT_EQ(calls(), (std::vector<std::string>{"section(4)", "section(0)", "command(5)", "row(1)", "row(9)", "row(11)", "row(12)"}));

    // Empty parts of the dialog take the press themselves.
    calls().clear();
    QQuickItem* catcher = item("settingsClickCatcher");
    // The signal is named as a string because QQuickItem has no such member to point to. It fires
    // on press and again on release, so the two clicks below give a count of 4.
    QSignalSpy pressed(catcher, SIGNAL(pressedChanged()));
    // In Manage a tab and its gap take 45 + 4 = 49, so nine of them end at 441 and this point lies
    // 40 below that, beside no tab.
    click(item("settingsTabColumn"), {20, 9 * 49 + 40});
    click(item("settingsDialog"), {5, 5});
    EXPECT_EQ(pressed.count(), 4);
    EXPECT_TRUE(calls().empty());

    // The program gives the keys to the dialog; a key it does not use travels on.
    main_view_focus_settings(*window);
    EXPECT_EQ(window->quick_window().activeFocusItem(), item("settingsKeyScope"));
    // The events are built here and sent synchronously, so that their accepted flags can be read
    // afterwards. The flag is how the window says whether a key was used.
    QKeyEvent used(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent unused(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(&window->quick_window(), &used);
    QCoreApplication::sendEvent(&window->quick_window(), &unused);
    EXPECT_TRUE(used.isAccepted());
    EXPECT_FALSE(unused.isAccepted());
    EXPECT_EQ(calls(), (std::vector<std::string>{"key a", "key b"}));
}

TEST_F(SettingsDialogTest, AppIconTilesShowUseAndCursor) {
    lay_out();
    // Choice and cursor are put on different tiles, so that the frame for "in use" and the frame
    // for the cursor can be told apart in one pass.
    state().set_app_icon_choice(2);
    state().set_settings_in_section(true);
    state().set_settings_row(1);
    const struct {
        int tile;
        qreal border;
        QColor border_colour;
        const char* caption;
        QColor caption_colour;
        bool checked;
    } cases[] = {
        {0, 0, QColor(0xfff3f4f7), "Black", QColor(0xffa8aebd), false},
        {1, 4, QColor(0xffffb454), "Pink", QColor(0xffa8aebd), false},
        {2, 2, QColor(0xfff3f4f7), "White (in use)", QColor(0xfff3f4f7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        QQuickItem* tile = item(fmt::format("appIconTile{}", c.tile).c_str());
        // Tiles are placed every 170 pixels, so tile 2 starts at 340.
        EXPECT_EQ(tile->x(), c.tile * 170);
        QQuickItem* box = under(tile, "pictureBox");
        EXPECT_EQ(border(box), c.border);
        // With a border width of 0 nothing is drawn, so the colour is compared only where a frame
        // shows.
        if (c.border > 0) {
            EXPECT_EQ(border_colour(box), c.border_colour);
        }
        QQuickItem* caption = under(tile, "caption");
        EXPECT_EQ(caption->property("text").toString().toStdString(), c.caption);
        EXPECT_EQ(caption->property("color").value<QColor>(), c.caption_colour);
        QAccessibleInterface* a = accessible(tile);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_TRUE(a->state().checkable);
        EXPECT_EQ(a->state().checked, c.checked);
    }
    EXPECT_EQ(accessible(item("appIconTile1"))->text(QAccessible::Name), QStringLiteral("Pink icon"));
    // In use and under the cursor: the accent frame wins, the caption keeps "(in use)".
    state().set_settings_row(2);
    QQuickItem* white = item("appIconTile2");
    EXPECT_EQ(border(under(white, "pictureBox")), 4);
    EXPECT_EQ(under(white, "caption")->property("text").toString(), QStringLiteral("White (in use)"));
    // 1 is Image.Ready in QML; a picture that is missing or still loading has another status.
    EXPECT_EQ(under(white, "picture")->property("status").toInt(), 1) << "the built-in picture loads";
    // The cursor on the tabs marks nothing on the page.
    state().set_settings_in_section(false);
    EXPECT_EQ(border(under(item("appIconTile1"), "pictureBox")), 0);
    EXPECT_EQ(border(under(white, "pictureBox")), 2);
}

TEST_F(SettingsDialogTest, ArtStyleTilesDrawTheirStyles) {
    lay_out();
    state().set_grid_art_choice(7);
    state().set_settings_in_section(true);
    // Row 12 is the trailers toggle, so the cursor is on the page but on no art tile, and the
    // Shelf tile shows only its "in use" frame until the row changes near the end.
    state().set_settings_row(12);
    const char* names[] = {"Covers", "Banners", "Jewel case", "DVD case", "Handheld case", "Cartridge", "Big box", "Shelf"};
    // The case's body per style, and which of its parts it has.
    const struct {
        QRectF body;
        QColor fill;
        qreal radius;
        std::vector<std::pair<const char*, QRectF>> parts;
    } looks[] = {
        {{44, 22, 44, 66}, QColor(0xff6b7280), 0, {}},
        {{14, 30.5, 104, 49}, QColor(0xff6b7280), 0, {}},
        {{31, 24, 70, 62}, QColor(0xff6b7280), 2, {{"ArtStyleCaseSpine", {0, 0, 7, 62}}, {"ArtStyleCaseSheen", {0, 0, 70, 62}}}},
        {{44, 24, 44, 62}, QColor(0xff6b7280), 4, {{"ArtStyleCaseSpine", {0, 0, 4, 62}}, {"ArtStyleCaseSheen", {0, 0, 44, 62}}}},
        {{44, 19, 44, 72}, QColor(0xffe9eaee), 4, {{"ArtStyleCaseTopBand", {0, 0, 44, 7}}}},
        {{38, 24, 56, 62}, QColor(0xff8c9099), 6, {{"ArtStyleCaseLabel", {6, 14, 44, 44}}}},
        {{38, 19, 56, 72}, QColor(0xff6b7280), 0, {{"ArtStyleCaseSideShade", {50, 0, 6, 72}}}},
    };
    const char* all_parts[] = {"ArtStyleCaseSpine", "ArtStyleCaseTopBand", "ArtStyleCaseLabel", "ArtStyleCaseSideShade", "ArtStyleCaseSheen"};
    for (int style = 0; style < 8; ++style) {
        SCOPED_TRACE(style);
        QQuickItem* tile = item(fmt::format("artStyleTile{}", style).c_str());
        // Four tiles to a row: style 6 is in column 2 and starts at 292.
        EXPECT_EQ(tile->x(), (style % 4) * 146);
        QAccessibleInterface* a = accessible(tile);
        EXPECT_EQ(a->role(), QAccessible::RadioButton);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), names[style]);
        EXPECT_EQ(a->state().checked, style == 7);
        const QString caption = under(tile, "caption")->property("text").toString();
        // The check mark belongs to the visible caption only. The accessible name stays plain, and
        // the checked state tells a reader which style is in use.
        EXPECT_EQ(caption, style == 7 ? QStringLiteral("Shelf ✓") : QString::fromUtf8(names[style]));
        auto* body = under(tile, "ArtStyleCase")->property("item").value<QQuickItem*>();
        auto* shelf = under(tile, "ArtStyleShelf")->property("item").value<QQuickItem*>();
        auto* plank = under(tile, "ArtStyleShelfPlank")->property("item").value<QQuickItem*>();
        if (style == 7) {
            EXPECT_EQ(body, nullptr);
            ASSERT_NE(shelf, nullptr);
            ASSERT_NE(plank, nullptr);
            const QColor colours[] = {QColor(0xffb4534b), QColor(0xff4b6fb4), QColor(0xffc9a13b), QColor(0xff4f9a6a), QColor(0xff8a5bb0)};
            for (int i = 0; i < 5; ++i) {
                QQuickItem* spine = under(shelf, fmt::format("shelfSpine{}", i).c_str());
                // Spines are 10 wide with gaps of 2, so the last runs from 85 to 95. They end at
                // 24 + 60 = 84, exactly where the plank begins.
                EXPECT_EQ(QRectF(spine->x(), spine->y(), spine->width(), spine->height()), QRectF(37 + 12 * i, 24, 10, 60)) << i;
                EXPECT_EQ(spine->property("color").value<QColor>(), colours[i]);
                EXPECT_EQ(spine->property("radius").toReal(), 1);
            }
            EXPECT_EQ(QRectF(plank->x(), plank->y(), plank->width(), plank->height()), QRectF(24, 84, 84, 4));
            EXPECT_EQ(plank->property("color").value<QColor>(), QColor(0xff8a6a45));
            // Has to come before looks is indexed, because the table has no entry for style 7.
            continue;
        }
        EXPECT_EQ(shelf, nullptr);
        EXPECT_EQ(plank, nullptr);
        ASSERT_NE(body, nullptr);
        const auto& look = looks[style];
        EXPECT_EQ(QRectF(body->x(), body->y(), body->width(), body->height()), look.body);
        EXPECT_EQ(body->property("color").value<QColor>(), look.fill);
        EXPECT_EQ(body->property("radius").toReal(), look.radius);
        for (const char* part : all_parts) {
            auto* made = under(body, part)->property("item").value<QQuickItem*>();
            // Compares through string_view because == on two char pointers would compare
            // addresses. Parts that are not in the style's list must not have been made at all, so
            // an extra part fails as well as a missing one.
            const auto wanted = std::ranges::find_if(look.parts, [&](const auto& p) { return std::string_view(p.first) == part; });
            if (wanted == look.parts.end()) {
                EXPECT_EQ(made, nullptr) << part;
            } else {
                ASSERT_NE(made, nullptr) << part;
                EXPECT_EQ(QRectF(made->x(), made->y(), made->width(), made->height()), wanted->second) << part;
            }
        }
    }
    // Only the chosen style is selected; the cursor's tile has the accent frame.
    QQuickItem* shelf_box = under(item("artStyleTile7"), "previewBox");
    EXPECT_EQ(border(shelf_box), 2);
    // Row 10 is art style 7 (3 + 7), so the cursor now lands on the tile in use and the 4 px
    // accent frame replaces the 2 px one.
    state().set_settings_row(10);
    EXPECT_EQ(border(shelf_box), 4);
    EXPECT_EQ(border_colour(shelf_box), QColor(0xffffb454));
    // A choice that matches no style leaves all eight tiles unchecked instead of falling back to
    // one of them.
    state().set_grid_art_choice(12);
    for (int style = 0; style < 8; ++style)
        EXPECT_FALSE(accessible(item(fmt::format("artStyleTile{}", style).c_str()))->state().checked) << style;
}

TEST_F(SettingsDialogTest, TogglesFollowTheirSettingsAndRows) {
    lay_out();
    state().set_trailers_on(true);
    state().set_cover_fit_on(false);
    state().set_settings_in_section(true);
    state().set_settings_row(11);
    QQuickItem* trailers = item("trailersToggle");
    QQuickItem* cover_fit = item("coverFitToggle");
    EXPECT_LT(trailers->y(), cover_fit->y()) << "trailers (row 12) above cover fit (row 11)";
    EXPECT_TRUE(cover_fit->property("selected").toBool());
    EXPECT_FALSE(trailers->property("selected").toBool());
    EXPECT_EQ(under(trailers, "valueText")->property("text").toString(), QStringLiteral("On"));
    EXPECT_EQ(under(cover_fit, "valueText")->property("text").toString(), QStringLiteral("Off"));
    for (const bool play : {false, true}) {
        state().set_play_mode(play);
        lay_out();
        // Five times the text size, 5 * 15 = 75 or 5 * 20 = 100, is a minimum and not a fixed
        // height.
        EXPECT_GE(trailers->height(), play ? 100 : 75);
        EXPECT_GE(cover_fit->height(), play ? 100 : 75);
    }
}

// A tile given a style outside 0 to 7 draws the Covers body and no part.
TEST(ArtStyleTile, AStyleOutOfRangeDrawsLikeCovers) {
    // The tile is made on its own from a line of QML, since the dialog makes only styles 0 to 7
    // and could not show this case.
    testing::ComponentHost host(QSize(200, 200));
    QQuickItem* tile = host.make(QStringLiteral("import Velto\nArtStyleTile { name: \"Odd\"; style: 9 }"));
    ASSERT_NE(tile, nullptr);
    auto* body = find_named(tile, "ArtStyleCase")->property("item").value<QQuickItem*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(QRectF(body->x(), body->y(), body->width(), body->height()), QRectF(44, 22, 44, 66));
    for (const char* part : {"ArtStyleCaseSpine", "ArtStyleCaseTopBand", "ArtStyleCaseLabel", "ArtStyleCaseSideShade", "ArtStyleCaseSheen"})
        EXPECT_EQ(find_named(body, part)->property("item").value<QObject*>(), nullptr) << part;
    EXPECT_EQ(find_named(tile, "ArtStyleShelf")->property("item").value<QObject*>(), nullptr);
}

}  // namespace
}  // namespace velto::ui
