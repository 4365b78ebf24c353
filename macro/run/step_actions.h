#pragma once

#include <cstdint>

class CMacroStep;
class CnavloDoc;

// What each step class does on the document, once its mandatory properties are known to be
// set. True when the step is done (state 2) or its request is on its way (state 3 until the
// document reports the outcome); false, with the step's error text set, when it failed. A
// step whose request could not be posted fails: nothing would ever report its outcome.
// `askToSave`: a start-server step offers an unnamed site map with changes for saving before
// it replaces it (false once the user has already let it go for this run).
bool ExecuteStepAction(CMacroStep& step, CnavloDoc& document, std::int64_t restartOffset,
                       bool askToSave = true);
