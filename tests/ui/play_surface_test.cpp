// Play mode's surface on a real window: the hero band and its logo or title, the badges and their
// icons, the home row's cards with their focus glide, the button glyphs and the hint bar, the status
// banner, the clock and chooser, and the backdrop layers' conditions.
#include "component_host.hpp"
#include "window_fixture.hpp"

#include <QAccessible>
#include <QTest>

#include <fmt/format.h>

#include <cmath>

namespace velto::ui::testing {
namespace {

// Drives a real window through the values of its state object and reads the resulting items back
// by object name, so geometry, colours and visibility are checked as laid out. A test first calls
// show_play, which leaves the window exposed at a known size, then sets state and, where items
// need a frame to be placed, waits briefly before measuring. Expected positions are worked out
// from the window's size or from neighbouring items, with text widths measured because they depend
// on the font. Two tests skip the window and build a single component in a ComponentHost instead.
class PlaySurfaceTest : public WindowTest {
protected:
    // Returns void because the ASSERT macros can only return from a void function. Exposure and
    // the new width both arrive through the event loop, so each is waited for; measuring before
    // the resize has landed would mix the old size with the new one. The last short wait lets the
    // layout follow.
    void show_play(QSize size) {
        state().set_play_mode(true);
        window->quick_window().resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->quick_window()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->quick_window().width() == size.width(); }));
        QTest::qWait(20);
    }

    // Gives the item's rectangle in scene coordinates, so items with different parents can be
    // compared directly. A name that is not found yields an empty rectangle at 0,0 rather than a
    // null dereference.
    QRectF box(const char* name) {
        QQuickItem* found = item(name);
        if (!found) return {};
        return found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
    }
    // Searches the tree directly and answers with a bool, which lets tests assert that an item is
    // absent as well as present.
    bool present(const char* name) { return find_in(window->quick_window().contentItem(), QString::fromLatin1(name)) != nullptr; }

    // Walks the tree depth first, a parent before its children, and keeps searching below a match.
    // Siblings come out in childItems order, and callers count on that: the index into the result
    // is taken as the card, badge or hint number.
    static std::vector<QQuickItem*> named(QQuickItem* root, const QString& name) {
        std::vector<QQuickItem*> out;
        if (root->objectName() == name) out.push_back(root);
        for (QQuickItem* child : root->childItems())
            for (QQuickItem* found : named(child, name)) out.push_back(found);
        return out;
    }
    std::vector<QQuickItem*> all(const char* name) { return named(window->quick_window().contentItem(), QString::fromLatin1(name)); }

    // Rounds up to a whole pixel, as the expected widths below do: a text 61.2 px wide counts as
    // 62.
    static double text_width(QQuickItem* text) { return std::ceil(text->property("implicitWidth").toReal()); }

    static QImage filled(QSize size, QColor colour) {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(colour);
        return picture;
    }

    // Builds a loaded tile whose title follows its index, so index 3 reads "Game 3". Without a
    // cover the picture stays unset and has_cover is false; the title test relies on that default
    // to have the card's title visible.
    static GameTile tile(int index, bool cover = false) {
        GameTile t;
        t.index = index;
        t.title = QStringLiteral("Game %1").arg(index);
        t.accessible_label = t.title;
        t.loaded = true;
        t.has_cover = cover;
        if (cover) t.cover = filled({60, 90}, Qt::darkCyan);
        return t;
    }

    // Fills the list before the row is made visible, so the row appears with its cards already
    // there. Tiles are numbered from 0, which makes a card's index its row. The wait lets the
    // cards be created and placed.
    void show_home(int cards) {
        QList<GameTile> tiles;
        for (int k = 0; k < cards; ++k) tiles.append(tile(k));
        state().set_recent_games(tiles);
        state().set_home_rows_visible(true);
        QTest::qWait(50);
    }
};

TEST_F(PlaySurfaceTest, HeroBandLogoAndTitleFollowTheWindow) {
    // The sizes fall on both sides of the logo's height cap: 15 % of 1080 is 162, which is cut to
    // 150, while 800 gives 120 and 720 gives 108 unchanged.
    const struct {
        QSize size;
        double logo_height;
    } cases[] = {{{1920, 1080}, 150}, {{1280, 800}, 120}, {{1280, 720}, 108}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{}", c.size.width(), c.size.height()));
        show_play(c.size);
        const double w = c.size.width(), h = c.size.height();
        // The same window serves each case and the previous pass ended with a logo, so the flag
        // has to be cleared before the title can be checked.
        state().set_has_hero_logo(false);
        state().set_hero_title(QStringLiteral("Harbor Lights"));
        QTest::qWait(50);  // the column lays out on the next frame
        const QRectF hero = box("playHeroInfo");
        EXPECT_DOUBLE_EQ(hero.x(), 0.05 * w);
        // At 1280×720 the band starts at 36 + 72 = 108 and is 216 high, so it ends at 324.
        EXPECT_DOUBLE_EQ(hero.y(), 0.05 * h + 72);
        EXPECT_DOUBLE_EQ(hero.width(), 0.9 * w);
        EXPECT_DOUBLE_EQ(hero.height(), 0.3 * h);

        // Without a logo: the title in 44 px, from x 8, above the facts line.
        ASSERT_TRUE(present("gameInfoTitle"));
        EXPECT_FALSE(present("gameInfoLogo"));
        QQuickItem* title = item("gameInfoTitle");
        EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 44);
        EXPECT_DOUBLE_EQ(box("gameInfoTitle").x(), hero.x() + 8);
        EXPECT_DOUBLE_EQ(box("gameInfoTitle").width(), hero.width() - 8);
        // The cells end 12 px above the band's bottom.
        EXPECT_DOUBLE_EQ(box("gameInfoExtra").bottom(), hero.bottom() - 12);
        EXPECT_DOUBLE_EQ(box("gameInfoFacts").top(), box("gameInfoTitle").bottom() + 10);
        // A right-to-left title starts at the same left edge.
        for (const char* rtl : {"שלום עולם Hebrew", "مرحبا بالعالم Arabic"}) {
            state().set_hero_title(QString::fromUtf8(rtl));
            QTest::qWait(50);
            // Qt's Text aligns right-to-left content to the right unless told otherwise, so the
            // effective alignment is read, not the declared one.
            EXPECT_EQ(item("gameInfoTitle")->property("effectiveHorizontalAlignment").toInt(), Qt::AlignLeft) << rtl;
        }

        // With a logo: min(0.15 H, 150) high, as wide as the band less 8 px; no title.
        state().set_hero_logo(filled({800, 200}, Qt::white));
        // Set after the picture, so the logo item has its image from the moment it appears.
        state().set_has_hero_logo(true);
        QTest::qWait(50);
        ASSERT_TRUE(present("gameInfoLogo"));
        EXPECT_FALSE(present("gameInfoTitle"));
        // The item's box does not follow the picture's shape: at 720 lines a 4:1 picture 108 px
        // high would be 432 px wide, yet the box keeps the full 1144 px.
        const QRectF logo = box("gameInfoLogo");
        EXPECT_DOUBLE_EQ(logo.height(), c.logo_height);
        EXPECT_DOUBLE_EQ(logo.width(), hero.width() - 8);
        EXPECT_DOUBLE_EQ(logo.x(), hero.x() + 8);
    }
}

TEST_F(PlaySurfaceTest, FactsElideAndTheExtraTextStopsAt48) {
    show_play({1280, 720});
    // One unbroken run of letters offers no place to wrap, so the line can only be cut with an
    // ellipsis.
    state().set_hero_meta(QString(400, QLatin1Char('x')));
    state().set_hero_extra_text(QStringLiteral("word ").repeated(600));
    QTest::qWait(50);
    QQuickItem* facts = item("gameInfoFacts");
    EXPECT_TRUE(facts->property("truncated").toBool());
    EXPECT_EQ(facts->property("lineCount").toInt(), 1);
    QQuickItem* extra = item("gameInfoExtra");
    EXPECT_DOUBLE_EQ(extra->height(), 48);
    EXPECT_TRUE(extra->property("truncated").toBool());
    // The extra text has its own width of 900 px, narrower than the 1152 px band at this window
    // size.
    EXPECT_DOUBLE_EQ(extra->width(), 900);
    // Without badges the extra text follows the facts 10 px below.
    EXPECT_FALSE(present("gameInfoBadgeRow"));
    EXPECT_DOUBLE_EQ(box("gameInfoExtra").top(), box("gameInfoFacts").bottom() + 10);
}

TEST_F(PlaySurfaceTest, BadgesStandEightApartAtTheirOwnWidths) {
    show_play({1920, 1080});
    state().set_hero_badges({{QStringLiteral("windows"), QStringLiteral("Windows")},
                             {QStringLiteral("deck"), QStringLiteral("Steam Deck Playable")},
                             {QStringLiteral("controller"), QStringLiteral("Full controller support")}});
    QTest::qWait(50);
    ASSERT_TRUE(present("gameInfoBadgeRow"));
    const QRectF row = box("gameInfoBadgeRow");
    EXPECT_DOUBLE_EQ(row.x(), box("playHeroInfo").x() + 8);
    EXPECT_DOUBLE_EQ(row.height(), 30);
    const auto badges = all("gameInfoBadgeIcon");
    ASSERT_EQ(badges.size(), 3u);
    // Positions are relative to the row, so the first badge stands at 0. Each further one is
    // expected after the previous badge's measured width plus the gap: a text of 60 px makes a
    // badge of 107 px and puts the next at 115.
    double x = 0;
    for (QQuickItem* badge : badges) {
        QQuickItem* text = find_in(badge, QStringLiteral("platformIconText"));
        ASSERT_NE(text, nullptr);
        EXPECT_DOUBLE_EQ(badge->x(), x);
        // The 47 px are the 35 px before the text, checked below, and 12 px after it.
        EXPECT_DOUBLE_EQ(badge->width(), text_width(text) + 47);
        EXPECT_DOUBLE_EQ(badge->height(), 30);
        EXPECT_DOUBLE_EQ(find_in(badge, QStringLiteral("platformIconPill"))->height(), 30);
        EXPECT_DOUBLE_EQ(text->x(), 35);
        x += badge->width() + 8;
    }
    EXPECT_DOUBLE_EQ(box("gameInfoExtra").top(), row.bottom() + 10);

    // Checked without a wait: an empty list has to take the row away as soon as it is set.
    state().set_hero_badges({});
    EXPECT_FALSE(present("gameInfoBadgeRow"));
}

TEST_F(PlaySurfaceTest, BadgeIconsByKey) {
    ComponentHost host({400, 100});
    // Keys match exactly, case included. "Windows", "win" and the empty key are unknown and fall
    // back to the controller icon, the same one the "controller" key draws.
    const struct {
        const char* key;
        const char* icon;
    } cases[] = {{"windows", "windowIcon"}, {"mac", "appleIcon"},         {"linux", "terminalIcon"},
                 {"deck", "handheldIcon"},  {"controller", "controllerIcon"}, {"Windows", "controllerIcon"},
                 {"win", "controllerIcon"}, {"", "controllerIcon"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QQuickItem* badge = host.make(QStringLiteral("import Velto\nPlatformIcon { key: \"%1\"; label: \"\" }").arg(QLatin1String(c.key)));
        ASSERT_NE(badge, nullptr);
        EXPECT_NE(find_in(badge, QString::fromLatin1(c.icon)), nullptr);
        // An empty label leaves the pill 47 px wide.
        EXPECT_DOUBLE_EQ(badge->implicitWidth(), 47);
    }
}

TEST_F(PlaySurfaceTest, HomeCardsAndTheRowsHeight) {
    show_play({1280, 720});
    show_home(10);
    ASSERT_TRUE(present("playHome"));
    QQuickItem* heading = item("playHomeHeading");
    // The heading's height depends on the font and is measured; the fixed 170 px are the 150 px of
    // a card and 20 px around it.
    EXPECT_DOUBLE_EQ(item("playHome")->height(), std::ceil(heading->property("implicitHeight").toReal()) + 170);
    const auto cards = all("homeCard");
    ASSERT_EQ(cards.size(), 10u);
    for (std::size_t k = 0; k < cards.size(); ++k) {
        SCOPED_TRACE(k);
        // A card of 100 px and a gap of 16 make the step of 116. The tenth card therefore starts
        // at 1044 and ends at 1144, which with the 8 px inset just fills the 1152 px row.
        EXPECT_DOUBLE_EQ(cards[k]->x(), 116.0 * static_cast<double>(k));
        EXPECT_DOUBLE_EQ(cards[k]->width(), 100);
        EXPECT_DOUBLE_EQ(cards[k]->height(), 150);
    }
    EXPECT_DOUBLE_EQ(box("playHomeCards").x(), 0.05 * 1280 + 8);
    // The row sits under the hero band.
    EXPECT_DOUBLE_EQ(box("playHome").top(), box("playHeroInfo").bottom());

    state().set_home_rows_visible(false);
    EXPECT_FALSE(present("playHome"));
}

TEST_F(PlaySurfaceTest, TheFocusedCardGlidesAndWearsTheRing) {
    show_play({1280, 720});
    show_home(4);
    const auto cards = all("homeCard");
    ASSERT_EQ(cards.size(), 4u);
    // Both helpers read the live items on each call, so they can be polled while an animation
    // runs.
    const auto ring = [&](int k) { return find_in(cards[k], QStringLiteral("homeCardRing"))->isVisible(); };
    const auto zoom = [&](int k) { return cards[k]->property("zoom").toReal(); };
    // Taken while no card has the focus, as the reference for the heading's colour: it must differ
    // once the row is focused and return at the end.
    const QColor muted = item("playHomeHeading")->property("color").value<QColor>();
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(ring(k));
        EXPECT_DOUBLE_EQ(zoom(k), 1.0);
    }

    // No events are processed between this call and the next checks, so they see the state before
    // the animation has moved on: the ring already there, the zoom still short of its target.
    state().set_home_row_focus(2);
    EXPECT_TRUE(ring(2)) << "the ring shows at once";
    EXPECT_LT(zoom(2), 1.04) << "the zoom glides";
    EXPECT_NE(item("playHomeHeading")->property("color").value<QColor>(), muted);
    // Comparing for equality works because a finished animation lands exactly on its end value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom(2) == 1.04; }, 1000));

    state().set_home_row_focus(3);
    EXPECT_FALSE(ring(2));
    EXPECT_TRUE(ring(3));
    // Both cards move in the same wait, the one that lost the focus back to 1.0 and the new one up
    // to 1.04.
    ASSERT_TRUE(QTest::qWaitFor([&] { return zoom(2) == 1.0 && zoom(3) == 1.04; }, 1000));

    // Reduced motion: the zoom jumps.
    window->globals().set_reduced_motion(true);
    // With reduced motion the final zoom must hold right after the setter, for the card gaining
    // the focus and the one losing it, so there is deliberately no wait here.
    state().set_home_row_focus(0);
    EXPECT_DOUBLE_EQ(zoom(0), 1.04);
    EXPECT_DOUBLE_EQ(zoom(3), 1.0);
    // -1 means that no card of the row has the focus.
    state().set_home_row_focus(-1);
    EXPECT_DOUBLE_EQ(zoom(0), 1.0);
    EXPECT_EQ(item("playHomeHeading")->property("color").value<QColor>(), muted);
}

TEST_F(PlaySurfaceTest, ACardsTitleWithAWordWiderThanTheCardShowsWhole) {
    show_play({1280, 720});
    QList<GameTile> tiles{tile(0)};
    // A single word wider than a 100 px card cannot be wrapped at a space. The tile is set up by
    // hand because show_home gives its tiles short titles.
    tiles[0].title = QStringLiteral("Last Sm\u00f6rg\u00e5sbordsmeisterschaft");
    state().set_recent_games(tiles);
    state().set_home_rows_visible(true);
    QTest::qWait(50);
    QQuickItem* title = find_in(all("homeCard").at(0), QStringLiteral("homeCardTitle"));
    ASSERT_TRUE(title->isVisible());
    // The content size is what the text really takes up, so both checks together show that nothing
    // spills out of the item's box in either direction.
    EXPECT_LE(title->property("contentWidth").toReal(), title->width());
    EXPECT_LE(title->property("contentHeight").toReal(), title->height());
}

TEST_F(PlaySurfaceTest, AClickReportsTheCardsRow) {
    // Logs each report as text in the shared call list, so the test can compare the whole list and
    // catch a surplus report as well as a missing one.
    main_window_on_home_row_chosen(*window, [](int row) { calls().push_back(fmt::format("home_row_chosen({})", row)); });
    show_play({1280, 720});
    show_home(3);
    QQuickItem* card = all("homeCard")[1];
    // The middle of a 100×150 card, turned into window coordinates for the mouse events.
    const QPoint at = card->mapToScene(QPointF(50, 75)).toPoint();
    // The right button goes first: if it also reported, the list would hold two entries and the
    // comparison would fail.
    QTest::mouseClick(&window->quick_window(), Qt::RightButton, {}, at);
    QTest::mouseClick(&window->quick_window(), Qt::LeftButton, {}, at);
    EXPECT_EQ(calls(), std::vector<std::string>{"home_row_chosen(1)"});
}

TEST_F(PlaySurfaceTest, GlyphPills) {
    ComponentHost host({400, 100});
    // A shape is drawn only when the whole glyph is one of the four symbols. A trailing space or a
    // second symbol makes it plain text again, as do letters and the empty string.
    const struct {
        const char* glyph;
        const char* shape;  ///< the shape drawn, or none
    } cases[] = {{"\u2715", "buttonGlyphCross"}, {"\u25cb", "buttonGlyphCircle"}, {"\u25a1", "buttonGlyphSquare"},
                 {"\u25b3", "buttonGlyphTriangle"}, {"A", nullptr}, {"Options", nullptr}, {"L1 R1", nullptr},
                 {"\u2715 ", nullptr}, {"\u2715 \u25cb", nullptr}, {"", nullptr}};
    const QStringList shapes{QStringLiteral("buttonGlyphCross"), QStringLiteral("buttonGlyphCircle"),
                             QStringLiteral("buttonGlyphSquare"), QStringLiteral("buttonGlyphTriangle")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        QQuickItem* glyph = host.make(QStringLiteral("import Velto\nButtonGlyph { glyph: \"%1\" }").arg(QString::fromUtf8(c.glyph)));
        ASSERT_NE(glyph, nullptr);
        QQuickItem* text = find_in(glyph, QStringLiteral("glyphText"));
        // There are 8 px on each side of the text and a floor of 30 px, so a text of up to 14 px
        // gives a pill as wide as it is high. The hidden text still sets the width when a shape is
        // drawn in its place.
        EXPECT_DOUBLE_EQ(glyph->width(), std::max(text_width(text) + 16, 30.0));
        EXPECT_DOUBLE_EQ(glyph->height(), 30);
        // Looks for all four shapes, so a wrong extra one fails too. The null check comes first
        // because a text glyph has no shape name to compare with.
        for (const QString& shape : shapes) EXPECT_EQ(find_in(glyph, shape) != nullptr, c.shape && shape == QLatin1String(c.shape)) << shape.toStdString();
        EXPECT_EQ(text->isVisible(), c.shape == nullptr);
        if (c.shape) {
            QQuickItem* drawn = find_in(glyph, QString::fromLatin1(c.shape));
            EXPECT_DOUBLE_EQ(drawn->x(), (glyph->width() - drawn->width()) / 2);
        }
    }
}

TEST_F(PlaySurfaceTest, HintBarPositionsAndLabels) {
    show_play({1280, 720});
    // The three hints cover a drawn symbol, an empty glyph and a text glyph. The empty one still
    // takes its 30 px pill, so its label starts at 38.
    state().set_button_hints({{QStringLiteral("\u2715"), QStringLiteral("Open")},
                              {QString(), QStringLiteral("Search")},
                              {QStringLiteral("L1 R1"), QStringLiteral("Platform")}});
    state().set_footer_text(QStringLiteral("5 of 1,234"));
    lay_out();
    const QRectF bar = box("buttonHintBar");
    EXPECT_DOUBLE_EQ(bar.height(), 48);
    EXPECT_DOUBLE_EQ(bar.width(), 0.9 * 1280);
    EXPECT_DOUBLE_EQ(bar.bottom(), 720 - 0.05 * 720);
    const auto hints = all("buttonHint");
    ASSERT_EQ(hints.size(), 3u);
    // Follows the hints from left to right: the first starts at 64 + 8 = 72, and each next one 26
    // px after the end of the one before. After the loop x is where the footer has to begin.
    double x = bar.x() + 8;
    for (QQuickItem* hint : hints) {
        QQuickItem* glyph = find_in(hint, QStringLiteral("buttonGlyph"));
        QQuickItem* action = find_in(hint, QStringLiteral("buttonHintAction"));
        const QRectF at = hint->mapRectToScene(QRectF(0, 0, hint->width(), hint->height()));
        EXPECT_DOUBLE_EQ(at.x(), x);
        EXPECT_DOUBLE_EQ(hint->width(), glyph->width() + 8 + text_width(action));
        // Centres a 30 px pill in the 48 px bar: 9 px above and 9 below.
        EXPECT_DOUBLE_EQ(glyph->y(), 9);
        EXPECT_DOUBLE_EQ(action->x(), glyph->width() + 8);
        x += hint->width() + 26;
    }
    const QRectF footer = box("buttonHintFooter");
    EXPECT_DOUBLE_EQ(footer.x(), x);
    // Starting at x and ending at the bar's edge, the footer takes whatever width the hints leave.
    EXPECT_DOUBLE_EQ(footer.right(), bar.right());
    // Reads the name a screen reader gets: symbols are spoken as words, other glyphs as they are
    // written, and an empty glyph leaves only the colon and the label.
    const auto spoken = [](QQuickItem* hint) { return QAccessible::queryAccessibleInterface(hint)->text(QAccessible::Name); };
    EXPECT_EQ(spoken(hints[0]), QStringLiteral("Cross: Open"));
    EXPECT_EQ(spoken(hints[1]), QStringLiteral(": Search"));
    EXPECT_EQ(spoken(hints[2]), QStringLiteral("L1 R1: Platform"));

    // A long footer gives way; the hints keep their widths.
    const double first = hints[0]->width();
    state().set_footer_text(QStringLiteral("a very long footer ").repeated(30));
    QTest::qWait(10);
    EXPECT_DOUBLE_EQ(hints[0]->width(), first);
    EXPECT_TRUE(item("buttonHintFooter")->property("truncated").toBool());
    EXPECT_DOUBLE_EQ(box("buttonHintFooter").right(), bar.right());

    // With a full row of hints at the default window size, the position still shows whole.
    state().set_button_hints({{QStringLiteral("A"), QStringLiteral("Open")},
                              {QStringLiteral("Y"), QStringLiteral("Search")},
                              {QStringLiteral("X"), QStringLiteral("Options")},
                              {QStringLiteral("LB RB"), QStringLiteral("Platform")},
                              {QStringLiteral("View"), QStringLiteral("Filters")},
                              {QStringLiteral("Menu"), QStringLiteral("Menu")},
                              {QStringLiteral("R3"), QStringLiteral("Settings")},
                              {QStringLiteral("L3"), QStringLiteral("Surprise me")}});
    state().set_footer_text(QStringLiteral("20,000 of 100,000"));
    QTest::qWait(10);
    EXPECT_FALSE(item("buttonHintFooter")->property("truncated").toBool());
    // Half a pixel of tolerance here, where the checks above ask for the exact edge.
    EXPECT_LE(box("buttonHintFooter").right(), bar.right() + 0.5);
}

TEST_F(PlaySurfaceTest, StatusBannerHugsShortTextAndWrapsLongText) {
    show_play({1280, 720});
    state().set_status_message(QStringLiteral("Saved."));
    QQuickItem* text = item("statusMessageText");
    QRectF banner = box("statusBanner");
    // Short text sets the banner's width, with 24 px on each side and 12 px above and below.
    EXPECT_DOUBLE_EQ(banner.width(), text_width(text) + 48);
    EXPECT_DOUBLE_EQ(banner.height(), text->height() + 24);
    EXPECT_DOUBLE_EQ(banner.y(), 16);
    EXPECT_DOUBLE_EQ(banner.x(), (1280 - banner.width()) / 2);
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 20);

    // Too long for one line: the banner stops growing 16 px from either side of the window, at
    // 1248 px, and the text wraps inside it.
    state().set_status_message(QStringLiteral("Couldn't save that, and nothing was changed: ").repeated(6));
    banner = box("statusBanner");
    EXPECT_DOUBLE_EQ(banner.x(), 16);
    EXPECT_DOUBLE_EQ(banner.width(), 1280 - 32);
    EXPECT_GT(text->property("lineCount").toInt(), 1);
    EXPECT_DOUBLE_EQ(banner.height(), text->height() + 24);

    // The banner stays when Play mode ends and only its text gets smaller; it is the empty message
    // that removes it.
    state().set_play_mode(false);
    EXPECT_EQ(item("statusMessageText")->property("font").value<QFont>().pixelSize(), 15);
    state().set_status_message({});
    EXPECT_FALSE(present("statusBanner"));
}

TEST_F(PlaySurfaceTest, ClockChooserAndBackdropLayers) {
    show_play({1280, 720});
    state().set_platform_label(QStringLiteral("All platforms"));
    state().set_clock_text(QStringLiteral("9:59 AM"));
    EXPECT_EQ(item("playPlatformText")->property("text").toString(), QStringLiteral("\u25c0  All platforms  \u25b6"));
    ASSERT_TRUE(present("playClock"));
    EXPECT_DOUBLE_EQ(item("playClock")->height(), 52);
    state().set_clock_text({});
    EXPECT_FALSE(present("playClock"));

    // Reports art, running trailer and scrim, in that order. The trailer frame counts only while
    // it is active, and it is looked up by name only once it is known to be there.
    const auto layers = [&] {
        return std::vector<bool>{present("playBackdropArt"), present("PlayTrailerFrame") && item("PlayTrailerFrame")->property("active").toBool(),
                                 present("playBackdropScrim")};
    };
    EXPECT_EQ(layers(), (std::vector<bool>{false, false, true})) << "no art: only the scrim";
    state().set_backdrop_image(filled({160, 90}, Qt::red));
    state().set_has_backdrop(true);
    EXPECT_EQ(layers(), (std::vector<bool>{true, false, true}));
    // has_backdrop stays true throughout, so the art gives way to the trailer alone and comes back
    // for the pixel check when the trailer stops.
    state().set_trailer_playing(true);
    EXPECT_EQ(layers(), (std::vector<bool>{false, true, true})) << "the trailer frame takes the art's place";
    state().set_trailer_playing(false);
    // The art shows at 55 % under the scrim's lightest part.
    const QColor top(window->grab().pixel(640, 2));
    // 55 % of full red is about 140, or 0x8c. The bounds of 96 and 160 leave room for the scrim
    // and the background, yet fail for art at full strength, which would read close to 255.
    EXPECT_GT(top.red(), 0x60);
    EXPECT_LT(top.red(), 0xa0);
    // The backdrop is still set here, so leaving Play mode alone must take all the layers away.
    state().set_play_mode(false);
    EXPECT_EQ(layers(), (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace velto::ui::testing
