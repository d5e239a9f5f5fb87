// What assistive technology learns of a secret text field: its role, label and state, never its
// text. A text field marks itself secret with a `velto_secret` property that is true.
#pragma once

namespace velto::ui {

/// Puts the secret fields' accessible interface in front of the toolkit's own; once per process, and
/// after the first window exists so that it comes before the toolkit's.
void install_secret_text_accessibility();

}  // namespace velto::ui
