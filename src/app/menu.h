#pragma once

#include <QProxyStyle>

class QMenuBar;
class QWidget;
class pintavo;

// The menu bar `sysdemenu`: seven entries, direct commands and drop-downs, each bound to a
// command of the application object. Nothing in it has a shortcut or an underlined letter.
QMenuBar* build_menu_bar(pintavo& app, QWidget* fenetre);

// The application style, without the keyboard's ways into the menu bar: no underlined
// letters and no Alt key that opens the menu, since the program binds no key.
class keyboardless_style : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
