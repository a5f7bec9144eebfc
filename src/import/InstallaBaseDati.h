#pragma once
// First installation of the operator registry at start-up, when table CorsiOper is empty.

// With operators in CorsiOper: clears both flags and returns. Without: shows the start window
// ("INSTALLAZIONE"), the operator selection frmInstOper, checks the registry files of the program
// folder (missing ones end the program with their message), runs the decoding-table import again,
// loads the registry in one transaction (import/Anagrafiche.h) and archives the files in CAR.
// Unexpected errors: "Errore di installazione/aggiornameto", the connection closed, the end.
void InstallaBaseDati();
