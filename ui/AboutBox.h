#pragma once

#include <QString>

class QWidget;

namespace korvalen {

// «Σχετικά με το Korvalen»: what the program is, its version, its licence and the Qt it runs on.
QString aboutText();
void showAbout(QWidget* parent);

}  // namespace korvalen
