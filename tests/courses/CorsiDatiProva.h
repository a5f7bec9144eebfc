#pragma once
// Rows shared by the course tests: operator A/12 (TestDatabase::sampleOperator) with the legal seat 1,
// the seat 2 and the occasional sites 1001 (used by 1 and 2) and 1002 (used by 2 only); application 100
// holds all four sites, application 101 only the legal seat. The classification: axis E with measure 1
// and its actions 01 (FF/EL), 02 and 04 (LA), 03 (FF/EL), 10 (no training type); axis F; the special
// action 1.8II.2.04.07; and two axes whose codes joined with "." give the same key (X.Y.Z.01).
// The activity types and cost ceilings of E, F and 1.8II come with the database.
inline const char *DatiCorsiProva = R"SQL(
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, Indirizzo)
VALUES ('A', 12, 1, 'SL', 'SEDE LEGALE ROSSI', 'VIA ROMA 1');
INSERT INTO CorsiCompo (GrupOpe, Operatore, Componente, TipoCompo, Denominazione, Indirizzo)
VALUES ('A', 12, 2, 'SO', 'SEDE OPERATIVA CON UN NOME MOLTO PIU LUNGO DEL NORMALE', 'VIA APPIA 5');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo) VALUES (1001, 'UO', 'AULA ESTERNA', 'VIA NOMENTANA 3');
INSERT INTO CorsiSediOcc (SedeOcc, TipoCompo, Denominazione, Indirizzo) VALUES (1002, 'UO', 'PALESTRA', 'VIA TIBURTINA 9');
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 2);
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1001, 1);
INSERT INTO CorsiSediOccUtil (GrupOpe, Operatore, SedeOcc, Componente) VALUES ('A', 12, 1002, 2);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (100, 'A', 12, '888', 1);
INSERT INTO Domande (NumDoma, GrupOpe, Operatore, PROV, Domanda) VALUES (101, 'A', 12, '888', 2);
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI', 'VIA ROMA 1');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 2, 'A', 12, 'SO', 'SEDE OPERATIVA CON UN NOME MOLTO PIU LUNGO DEL NORMALE', 'VIA APPIA 5');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1001, 'A', 12, 'UO', 'AULA ESTERNA', 'VIA NOMENTANA 3');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (100, 1002, 'A', 12, 'UO', 'PALESTRA', 'VIA TIBURTINA 9');
INSERT INTO CorsiSediInteressate (NumDoma, SedeInteressata, GrupOpe, Operatore, TipoCompo, Denominazione, Indirizzo)
VALUES (101, 1, 'A', 12, 'SL', 'SEDE LEGALE ROSSI', 'VIA ROMA 1');
INSERT INTO Asse VALUES ('1', 'Occupazione');
INSERT INTO Asse VALUES ('E', 'Asse E');
INSERT INTO Asse VALUES ('F', 'Asse F');
INSERT INTO Asse VALUES ('X', 'Asse X');
INSERT INTO Asse VALUES ('X.Y', 'Asse X.Y');
INSERT INTO Misura VALUES ('1', '8II', 'Giovani');
INSERT INTO Misura VALUES ('E', '1', 'Misura E uno');
INSERT INTO Misura VALUES ('E', '2', 'Misura E due');
INSERT INTO Misura VALUES ('F', '2', 'Misura F due');
INSERT INTO Misura VALUES ('X', 'Y.Z', 'Misura Y.Z');
INSERT INTO Misura VALUES ('X.Y', 'Z', 'Misura Z');
INSERT INTO Azione VALUES ('1', '8II', '2.04.07', 'Con corso di riferimento');
INSERT INTO Azione VALUES ('E', '1', '01', 'Aula');
INSERT INTO Azione VALUES ('E', '1', '02', 'Laboratorio');
INSERT INTO Azione VALUES ('E', '1', '03', 'Aggiornamento');
INSERT INTO Azione VALUES ('E', '1', '04', 'Orientamento');
INSERT INTO Azione VALUES ('E', '1', '10', 'Senza tipo');
INSERT INTO Azione VALUES ('F', '2', '01', 'Permanente');
INSERT INTO Azione VALUES ('X', 'Y.Z', '01', 'Azione X');
INSERT INTO Azione VALUES ('X.Y', 'Z', '01', 'Azione X.Y');
INSERT INTO Destin VALUES (1, 'Disoccupati');
INSERT INTO Destin VALUES (2, 'Occupati');
INSERT INTO Destin VALUES (3, 'Studenti');
INSERT INTO AzioneDestin VALUES ('E', '1', '01', 2);
INSERT INTO AzioneDestin VALUES ('E', '1', '01', 1);
INSERT INTO AzioneDestin VALUES ('E', '1', '02', 3);
INSERT INTO AzioneDestin VALUES ('E', '1', '03', 2);
INSERT INTO AzioneDestin VALUES ('E', '1', '04', 1);
INSERT INTO AzioneDestin VALUES ('F', '2', '01', 2);
INSERT INTO AzioneDestin VALUES ('1', '8II', '2.04.07', 1);
INSERT INTO AzioneDestin VALUES ('X.Y', 'Z', '01', 1);
INSERT INTO AzioneTipologia VALUES ('X', 'Y.Z', '01', '7', 'Tipo X');
INSERT INTO AzioneTipologia VALUES ('X.Y', 'Z', '01', '8', 'Tipo X.Y');
INSERT INTO MassimaliParEuro VALUES ('X.Y', 'Z', '01', 'FF', 1, 8, 200, 1, 1);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '03', 'FF', 4, 6, 999, 9, 99);
)SQL";
