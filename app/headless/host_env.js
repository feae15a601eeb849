// Linked before the program (--pre-js): under node it sees the host's environment, as the
// native program does (HOME and XDG_DATA_HOME for the data folder, SHOOTER_ASSETS), not
// emscripten's made-up one.
Module['preRun'] = (Module['preRun'] || []).concat(function () {
  Object.assign(ENV, process.env);
});
