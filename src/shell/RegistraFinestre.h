#pragma once
// Puts every window and run that the main window's commands open into its command table, and wires the
// hooks by which one subsystem opens another's window.
void RegistraFinestre();
