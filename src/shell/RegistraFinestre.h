#pragma once
// Puts every window and run that the main window's commands open into its command table.
void RegistraFinestre();
