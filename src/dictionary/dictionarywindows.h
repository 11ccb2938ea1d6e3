#pragma once
// Names of the Dream Dictionary's program windows, hosted as child windows of
// the launcher.

#include <QString>

namespace lune {

// The meaning viewer.
inline const QString kDictionaryViewerName = QStringLiteral("frmDreamDictionaryMain");
// The timed loading window shown while the viewer opens.
inline const QString kDictionaryLoadingName = QStringLiteral("frmDreamDictionaryPB");

} // namespace lune
