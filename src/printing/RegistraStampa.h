#pragma once
// Puts the pre-print check and the draft print request into the main window's command table.
void RegistraStampa();
