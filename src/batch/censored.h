#pragma once
// A measured activity as a lab writes it: a detected value, or a value
// below a detection limit ("<4.3", "ND", "不検出(<1.0)"), which is a bound
// and never a plain number. No toolkit here.

#include <string_view>

#include "batch/cell_text.h"

namespace tovela::batch {

struct Measured {
    enum class Kind {
        Detected,     // value is the measurement
        BelowLimit,   // the true value lies in [0, value]: value is the limit
        NotDetected,  // the true value lies in [0, an unknown limit]; value 0
    };
    Kind kind = Kind::Detected;
    double value = 0;
    bool Censored() const { return kind != Kind::Detected; }
};

// Reads a measurement cell:
// - a number as ParseNumber reads it, optionally followed by `unit`, the
//   column's unit ("120 Bq/kg"; "" when the header names none);
// - "<X" or "＜X", "ND", "N.D.", "不検出", "検出せず", "検出下限未満", a
//   word with its limit in brackets ("ND(<X)", "不検出(<X)"), or "<X (ND)".
//   A limit X is a number above 0, with the same unit rule.
// `why` says why a text was refused.
NumberText ParseMeasured(std::string_view text, std::string_view unit, Measured* measured, CellRefusal* why);

}  // namespace tovela::batch
