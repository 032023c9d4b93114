// What a request to close the window does, and what the answer to the close question means.
// Portable; the window procedure asks the question and destroys the window.
#pragma once

enum CloseDecision : int {
    CloseNow = 0,      // nothing is being installed (or its worker has reported): destroy the window
    CloseIgnored = 1,  // a test install finishes and closes the window itself
    CloseAsk = 2,      // an install is running: ask whether to cancel it and quit
};

CloseDecision closeDecision();

// The question asks about a running install: it stands until the worker has reported how the
// install ended. Then there is nothing left to abort, and the window takes the question back
// and shows the end (the frames go on while the question is open).
bool closeQuestionStands();

// The answer, taken against what is true when it is given. Yes while the worker still runs:
// remember to close once it has stopped and ask it to stop. Yes to an install that has ended
// meanwhile is no abort of it, and No changes nothing: the window goes on to show how the
// install ended. Each answer is logged.
void answerCloseQuestion(bool yes);

// The question was taken back because the install ended while it was open.
void noteCloseQuestionWithdrawn();
