/*
 * Holds the single table of the three programs and looks a program up by its button or caption
 * index, returning the first match in table order or nullptr.
 */
#include "programs.h"

#include "launcher.h"

#include "dictionary/dictionarywindows.h"
#include "journal/journalwindow.h"
#include "keywords/keyupdatewindow.h"
#include "keywords/keywordeditor.h"
#include "numerology/numerologywindows.h"

namespace lune {

const std::array<Program, 3> &programs()
{
    // Buttons 0 to 2 and captions 3 to 5 each belong to one program, so programForCaption(4) finds
    // Dream Interpretation and programForCaption(1) finds none.
    static const std::array<Program, 3> table {{
        {QStringLiteral("Dream Dictionary"),
         0,
         3,
         {kDictionaryViewerName, kDictionaryLoadingName},
         &Launcher::OpenDreamDictionary},
        {QStringLiteral("Dream Interpretation"),
         1,
         4,
         {kKeywordUpdateName, kKeywordEditorName, kJournalWindowName},
         &Launcher::OpenDreamInterpretation},
        // The result window again: the input window's unload may have brought it back.
        {QStringLiteral("Inner Dreams Number"),
         2,
         5,
         {kInnerDreamsResultName, kInnerDreamsInputName, kInnerDreamsResultName},
         &Launcher::OpenInnerDreamsNumber},
    }};
    return table;
}

const Program *programForButton(int index)
{
    for (const Program &p : programs())
        if (p.button == index)
            return &p;
    return nullptr;
}

const Program *programForCaption(int index)
{
    for (const Program &p : programs())
        if (p.caption == index)
            return &p;
    return nullptr;
}

} // namespace lune
