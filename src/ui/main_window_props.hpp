// The window's public properties: one table of (kind, type, name, initial value), expanded by
// MainWindowState into a Q_PROPERTY, a getter, a setter where the kind has one, a member and a change
// signal per row. The names are the ones every screen and handler uses; do not rename one here alone.
//
// Kinds:
//   plain      the program writes it, QML only reads it;
//   alias      QML writes it back on user edits (text typed, box ticked, list scrolled), the program
//              writes it and reads it back;
//   computed   computed in C++ from other properties and the window's geometry; nobody writes it;
//   defaulted  a plain property whose first value is a default that the program's first write replaces.
// Types: bool, int, qreal (a length in logical px), Lengths (a list of lengths), QString, QImage,
// Rows(Record) (a row list of that record type, one model for the window's life), GridRows (the grid's
// row model, set once).
// The initial value is the type's default unless the last column names one.
// Each row gives `name()`, a change signal `name_changed()` and, except for computed ones, `set_name()`.
// A row list keeps its model for the window's life: `set_name(rows)` replaces the rows in place and
// signals the change only when a row differs.
#pragma once

// clang-format off
#define VELTO_MAIN_WINDOW_PROPS(X) \
    /* Play mode, home and overlays */ \
    X(plain,     bool,               play_mode, ) \
    X(computed,  qreal,              content_width, ) \
    X(plain,     bool,               panel_open, ) \
    X(plain,     QImage,             backdrop_image, ) \
    X(plain,     bool,               has_backdrop, ) \
    X(plain,     QImage,             trailer_frame, ) \
    X(plain,     bool,               trailer_playing, ) \
    X(plain,     QString,            hero_title, ) \
    X(plain,     QString,            hero_meta, ) \
    X(plain,     QString,            hero_extra_text, ) \
    X(plain,     Rows(GameBadge),    hero_badges, ) \
    X(plain,     QImage,             hero_logo, ) \
    X(plain,     bool,               has_hero_logo, ) \
    X(plain,     QString,            platform_label, ) \
    X(plain,     QString,            clock_text, ) \
    X(plain,     Rows(GameTile),     recent_games, ) \
    X(plain,     int,                home_row_focus, -1) \
    X(plain,     bool,               home_rows_visible, ) \
    X(plain,     Rows(ButtonHintRow), button_hints, ) \
    X(plain,     QString,            footer_text, ) \
    X(plain,     bool,               launch_overlay_on, ) \
    X(plain,     QString,            launch_text, ) \
    X(plain,     bool,               screensaver_on, ) \
    X(plain,     QImage,             screensaver_image, ) \
    X(plain,     QString,            status_message, ) \
    /* Details screen, menus, on-screen keyboard and pickers */ \
    X(plain,     bool,               details_open, ) \
    X(plain,     QString,            details_title, ) \
    X(plain,     QString,            details_subtitle, ) \
    X(plain,     QImage,             details_cover_image, ) \
    X(plain,     QString,            details_description, ) \
    X(plain,     QString,            details_facts, ) \
    X(plain,     QString,            details_install_lines, ) \
    X(plain,     Rows(GameBadge),    details_platforms, ) \
    X(plain,     QString,            details_news, ) \
    X(plain,     bool,               details_has_backdrop, ) \
    X(plain,     QImage,             details_backdrop_image, ) \
    X(plain,     bool,               details_has_logo, ) \
    X(plain,     QImage,             details_logo_image, ) \
    X(plain,     QString,            details_play_label, ) \
    X(plain,     QString,            details_status, ) \
    X(plain,     Rows(TextRow),      details_actions, ) \
    X(plain,     int,                details_action_index, ) \
    X(plain,     bool,               cover_picker_open, ) \
    X(plain,     Rows(PictureRow),   cover_choices, ) \
    X(plain,     int,                cover_index, ) \
    X(plain,     QString,            cover_picker_status, ) \
    X(plain,     bool,               screenshot_viewer_open, ) \
    X(plain,     QImage,             screenshot_image, ) \
    X(plain,     QString,            screenshot_caption, ) \
    X(plain,     bool,               menu_open, ) \
    X(plain,     QString,            menu_title, ) \
    X(plain,     QString,            menu_hint, ) \
    X(plain,     Rows(MenuRow),      menu_items, ) \
    X(plain,     int,                menu_first_row, ) \
    X(plain,     int,                menu_index, ) \
    X(plain,     bool,               keyboard_open, ) \
    X(plain,     QString,            keyboard_title, ) \
    X(plain,     QString,            search_text, ) \
    X(plain,     Rows(KeyboardKey),  keyboard_keys, ) \
    X(plain,     int,                keyboard_key_index, ) \
    X(plain,     bool,               found_programs_open, ) \
    X(plain,     Rows(FoundProgram), found_programs, ) \
    X(plain,     int,                found_first_row, ) \
    X(plain,     int,                found_index, ) \
    X(plain,     int,                found_count, ) \
    X(plain,     QString,            found_add_label, ) \
    X(plain,     QString,            add_games_status, ) \
    /* Main view and library view */ \
    X(alias,     QString,            search_field_text, ) \
    X(plain,     QString,            list_title, ) \
    X(plain,     QString,            sort_label, ) \
    X(plain,     QString,            empty_title, ) \
    X(plain,     QString,            empty_hint, ) \
    /* Game grid */ \
    X(plain,     GridRows,           grid_model, ) \
    X(plain,     int,                grid_art_choice, ) \
    X(plain,     bool,               cover_fit_on, ) \
    X(computed,  bool,               show_tile_captions, ) \
    X(computed,  qreal,              grid_tile_width, ) \
    X(computed,  qreal,              grid_tile_height, ) \
    X(computed,  qreal,              grid_tile_gap, ) \
    X(computed,  qreal,              grid_margin, ) \
    X(computed,  qreal,              grid_row_height, ) \
    X(computed,  qreal,              grid_viewport_width, ) \
    X(computed,  qreal,              grid_viewport_height, ) \
    X(alias,     qreal,              grid_viewport_y, ) \
    X(plain,     int,                details_game_index, ) \
    X(plain,     int,                grid_first_visible_index, ) \
    X(plain,     int,                view_game_count, ) \
    /* Manage table and filter list */ \
    X(computed,  qreal,              table_width, ) \
    X(plain,     int,                sort_column, ) \
    X(plain,     QString,            sort_column_title, ) \
    X(plain,     Rows(LibraryFilterEntry), platform_filter_entries, ) \
    /* Manage-mode details editor */ \
    X(plain,     bool,               editor_has_game, ) \
    X(plain,     QString,            editor_game_title, ) \
    X(plain,     QString,            editor_status, ) \
    X(plain,     bool,               editor_form_loaded, true) \
    X(alias,     QString,            editor_title_text, ) \
    X(alias,     QString,            editor_year_text, ) \
    X(alias,     QString,            editor_series_text, ) \
    X(alias,     QString,            editor_developer_text, ) \
    X(alias,     QString,            editor_publisher_text, ) \
    X(alias,     QString,            editor_tags_text, ) \
    X(alias,     QString,            editor_description_text, ) \
    X(alias,     QString,            editor_hours_text, ) \
    X(alias,     QString,            editor_notes_text, ) \
    X(alias,     bool,               editor_favorite_checked, ) \
    X(alias,     int,                editor_status_index, ) \
    X(alias,     int,                editor_stars_index, ) \
    /* Settings navigation */ \
    X(plain,     bool,               settings_open, ) \
    X(plain,     int,                settings_section, ) \
    X(plain,     bool,               settings_in_section, ) \
    X(plain,     int,                settings_row, ) \
    X(plain,     int,                settings_focus_line, ) \
    X(plain,     int,                key_field_focus_request, ) \
    X(plain,     int,                key_field_focus_serial, ) \
    /* Appearance, Accessibility, Library and Controller pages */ \
    X(plain,     int,                app_icon_choice, ) \
    X(plain,     bool,               trailers_on, ) \
    X(plain,     bool,               reduced_motion_on, ) \
    X(plain,     QString,            data_folder_text, ) \
    X(plain,     QString,            non_games_note, ) \
    X(plain,     Rows(ControllerRowEntry), controller_rows, ) \
    /* Store and art pages */ \
    X(alias,     QString,            steam_profile_field_text, ) \
    X(alias,     QString,            steam_key_field_text, ) \
    X(alias,     QString,            steamgriddb_key_field_text, ) \
    X(alias,     QString,            epic_code_field_text, ) \
    X(alias,     QString,            gog_address_field_text, ) \
    X(plain,     bool,               steam_key_stored, ) \
    X(plain,     bool,               steamgriddb_key_stored, ) \
    X(plain,     bool,               steam_installed_only, ) \
    X(plain,     bool,               sale_popups_on, ) \
    X(plain,     bool,               steam_local_art_found, ) \
    X(plain,     QString,            steam_check_label, ) \
    X(plain,     QString,            art_button_label, QStringLiteral("Find missing art")) \
    X(plain,     QString,            downloads_button_label, ) \
    X(plain,     QString,            art_progress_text, ) \
    X(defaulted, Rows(TickRow),      art_kind_ticks, ::velto::ui::default_art_kind_ticks()) \
    X(plain,     Rows(TextRow),      art_kind_texts, ) \
    X(plain,     QString,            steam_status_text, ) \
    X(plain,     QString,            stores_status, ) \
    /* Sound page */ \
    X(plain,     bool,               menu_sounds_on, ) \
    X(plain,     bool,               music_on, ) \
    X(plain,     QString,            music_folder_path, ) \
    X(plain,     QString,            music_volume_text, ) \
    /* Main view: the body, the overlay cards, the table's columns and what the view says */ \
    X(computed,  qreal,              body_inset_x, ) \
    X(computed,  qreal,              body_inset_y, ) \
    X(computed,  qreal,              body_height, ) \
    X(computed,  qreal,              details_row_width, ) \
    X(computed,  qreal,              menu_card_x, ) \
    X(computed,  qreal,              menu_card_y, ) \
    X(computed,  qreal,              cover_picker_card_x, ) \
    X(computed,  qreal,              found_card_x, ) \
    X(computed,  qreal,              found_card_y, ) \
    X(computed,  Lengths,            grid_column_widths, ) \
    X(computed,  QString,            grid_accessible_label, ) \
    X(computed,  QString,            menu_accessible_description, ) \
    X(computed,  QString,            keyboard_accessible_description, ) \
    X(computed,  QString,            cover_picker_accessible_description, ) \
    X(computed,  QString,            details_accessible_description, ) \
    X(computed,  QString,            found_accessible_description, )
// clang-format on

// The type a property has in QML, by the table's type column.
#define VELTO_MW_QML_TYPE_bool bool
#define VELTO_MW_QML_TYPE_int int
#define VELTO_MW_QML_TYPE_qreal qreal
#define VELTO_MW_QML_TYPE_Lengths QList<qreal>
#define VELTO_MW_QML_TYPE_QString QString
#define VELTO_MW_QML_TYPE_QImage QImage
#define VELTO_MW_QML_TYPE_Rows(row) velto::ui::RowListModel*
#define VELTO_MW_QML_TYPE_GridRows QAbstractItemModel*

// The C++ tag type behind PropTraits, by the table's type column.
#define VELTO_MW_TAG_bool bool
#define VELTO_MW_TAG_int int
#define VELTO_MW_TAG_qreal qreal
#define VELTO_MW_TAG_Lengths QList<qreal>
#define VELTO_MW_TAG_QString QString
#define VELTO_MW_TAG_QImage QImage
#define VELTO_MW_TAG_Rows(row) ::velto::ui::Rows<::velto::ui::row>
#define VELTO_MW_TAG_GridRows ::velto::ui::GridRows
