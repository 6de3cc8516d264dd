// When the program has to end while nobody may be there to answer (a stop
// signal), its dialogs must not hold the end up.
#pragma once

namespace qs {

/// From now on every dialog of the program answers itself as a run without
/// windows does, at once: a message box with its default button (else Yes,
/// else OK), an input box with the text it offers, any other dialog (file
/// and folder pickers, the tool dialogs) cancelled. Dialogs already open
/// answer the same way.
void AnswerDialogsByDefault();

}  // namespace qs
