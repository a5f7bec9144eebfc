-- Parameter tables delivered filled, and the fixed province rows.

-- The province of every application of this program, and the row the application selection shows.
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('000', 0, 'XX', 'SUPER-PROVINCIA');
INSERT INTO Province (Prov, REGIONE, SigProv, DesProv) VALUES ('888', 0, 'XX', 'SUPER-PROVINCIA');

INSERT INTO Orari (CodOra, DesOra) VALUES (1, 'Diurno (08.00 - 18.00)');
INSERT INTO Orari (CodOra, DesOra) VALUES (2, 'Serale (18.00 - 22.00)');
INSERT INTO Orari (CodOra, DesOra) VALUES (3, 'Misto diurno e serale');

INSERT INTO Qualifi (CodQualif, DesQualif) VALUES ('Q001', 'Operatore amministrativo-segretariale');
INSERT INTO Qualifi (CodQualif, DesQualif) VALUES ('Q002', 'Operatore della ristorazione');
INSERT INTO Qualifi (CodQualif, DesQualif) VALUES ('Q003', 'Tecnico dei servizi informatici');
INSERT INTO Qualifi (CodQualif, DesQualif) VALUES ('Q004', 'Operatore socio-sanitario');

INSERT INTO CentroCosto (CodCentro, DesCentro) VALUES (1, 'Formazione in aula');
INSERT INTO CentroCosto (CodCentro, DesCentro) VALUES (2, 'Formazione a distanza');
INSERT INTO CentroCosto (CodCentro, DesCentro) VALUES (3, 'Attivita'' di laboratorio');

-- Activity types per action. Actions ending in 01, 03 offer the training types FF and EL, those
-- ending in 02, 04 offer LA; action 10 has no training type.
INSERT INTO AzioneTipologia VALUES ('E', '1', '01', '1', 'Corso di qualificazione');
INSERT INTO AzioneTipologia VALUES ('E', '1', '01', '2', 'Corso di specializzazione');
INSERT INTO AzioneTipologia VALUES ('E', '1', '02', '1', 'Laboratorio professionalizzante');
INSERT INTO AzioneTipologia VALUES ('E', '1', '03', '3', 'Aggiornamento per occupati');
INSERT INTO AzioneTipologia VALUES ('E', '1', '04', '4', 'Laboratorio di orientamento');
INSERT INTO AzioneTipologia VALUES ('F', '2', '01', '5', 'Formazione permanente');

-- Daily cost parameters: per action, training type and range of hours per day (bounds included).
INSERT INTO MassimaliParEuro VALUES ('E', '1', '01', 'FF', 1, 4, 80, 1, 11);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '01', 'FF', 5, 6, 120, 1, 11);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '01', 'FF', 7, 8, 150, 1, 11);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '01', 'EL', 1, 8, 60, 2, 21);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '02', 'LA', 1, 4, 100, 3, 31);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '02', 'LA', 5, 8, 170, 3, 31);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '03', 'FF', 1, 8, 140, 1, 12);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '03', 'EL', 1, 8, 70.5, 2, 22);
INSERT INTO MassimaliParEuro VALUES ('E', '1', '04', 'LA', 2, 6, 0.5, 3, 32);
INSERT INTO MassimaliParEuro VALUES ('F', '2', '01', 'FF', 1, 8, 110, 1, 13);
