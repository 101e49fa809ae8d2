#pragma once

#include <QString>

namespace korvalen {

// What a port's or a socket's failure means to the user. The system and Qt give their reasons
// in English («/dev/ttyUSB0: No such file or directory»); the user hears it in Greek with the
// next step, and the system's own words stay beside it for whoever has to look further.
struct SystemReason {
    QString greek;  // what happened, in Greek, lower case («η συσκευή δεν υπάρχει»); empty
                    // when the reason is none the program knows
    QString nextStep;  // what to do about it, a whole sentence; empty when there is nothing
    QString original;  // the reason as the system gave it, trimmed
};

// The reason's meaning, found by the words the system and Qt use for it on Linux and Windows.
SystemReason explainSystemReason(const QString& reason);

// «sentence: greek (original). nextStep», with what the reason lacks left out: «sentence» alone
// without a reason, «sentence (original)» for one the program does not know.
QString withExplainedReason(const QString& sentence, const QString& reason);

// The Greek words of a reason alone, for a short label: «η συσκευή δεν υπάρχει», or the
// original text when the program does not know it.
QString shortReason(const QString& reason);

}  // namespace korvalen
