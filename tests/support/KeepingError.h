#pragma once

#include <QString>

#include "common/Expected.h"

namespace korvalen {

// `result` as it is; its error, when it has one, also in `error`, for a test's failure text.
template <class T>
Expected<T> keepingError(Expected<T> result, QString& error) {
    if (!result) error = result.error();
    return result;
}

}  // namespace korvalen
