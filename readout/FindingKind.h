#pragma once

#include <array>

namespace korvalen {

// What an auditor is shown, one kind per thing to look at, in the order the lists group them.
enum class FindingKind {
    Gap,              // Z reports missing between two rows
    RepeatedZ,        // a Z number a second time
    UndatedZ,         // a Z report without a date
    DateBackwards,    // a date earlier than a row above
    DateAfterRead,    // a date later than the read itself
    HeaderChange,     // the business header changed at this Z
    AfmChange,        // ... and with it the tax number (ΑΦΜ)
    NewIntervention,  // the interventions count went up at this Z
    NewFault,
    NewDisconnection,
    Difference,  // a comparison found the Z report otherwise
    HandEdit,    // a cell or row changed by hand
};

inline constexpr std::array<FindingKind, 12> AllFindingKinds = {
    FindingKind::Gap,           FindingKind::RepeatedZ,
    FindingKind::UndatedZ,      FindingKind::DateBackwards,
    FindingKind::DateAfterRead, FindingKind::HeaderChange,
    FindingKind::AfmChange,     FindingKind::NewIntervention,
    FindingKind::NewFault,      FindingKind::NewDisconnection,
    FindingKind::Difference,    FindingKind::HandEdit,
};

// The kind's key for programs and scripts: English, one word with hyphens ("repeated-z").
const char* findingKindKey(FindingKind kind);

}  // namespace korvalen
