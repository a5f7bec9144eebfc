-- Tables of the application database. Widths of text columns are declared as TEXT(n): the recordset
-- refuses longer texts naming the column. Yes/no columns are BOOLEAN (0/1). Key columns come first,
-- in key order, where the decoding-table loader writes by position.
-- Deleting an application (Domande) removes its sites, courses and cost rows: ON DELETE CASCADE.

-- Applications
CREATE TABLE Domande (
  NumDoma INTEGER NOT NULL PRIMARY KEY,
  GrupOpe TEXT(1),
  Operatore INTEGER,
  PROV TEXT(3),
  Domanda INTEGER,
  DenominazioneOP TEXT(100),
  TipoOper TEXT(2),
  CodFisc TEXT(16),
  PIva TEXT(11),
  LegNome TEXT(35),
  LegComNasc TEXT(30),
  LegProvNasc TEXT(2),
  LegGGNasc TEXT(2),
  LegMMNasc TEXT(2),
  LegAAAANasc TEXT(4),
  ProvCCIAA TEXT(2),
  CodCCIAA TEXT(7),
  AnnoCCIAA TEXT(4),
  AttEcono INTEGER,
  Corrispondenza INTEGER,
  ContABI TEXT(5),
  ContDesBanca TEXT(30),
  ContCAB TEXT(5),
  ContAge TEXT(5),
  ContIndirAge TEXT(30),
  ContNumCC TEXT(15),
  ContIntCC TEXT(30),
  ContCIN TEXT(1),
  ContIBAN TEXT(27),
  DomPrece TEXT(20),
  GGPrece TEXT(2),
  MMPrece TEXT(2),
  AAAAPrece TEXT(4),
  DomProv TEXT,
  Direttiva TEXT(80),
  AnnoDirettiva TEXT(4),
  DomandaStampata BOOLEAN NOT NULL DEFAULT 0,
  DomandaTrasmessa BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE CorsiSediInteressate (
  NumDoma INTEGER NOT NULL REFERENCES Domande(NumDoma) ON DELETE CASCADE,
  SedeInteressata INTEGER NOT NULL,
  GrupOpe TEXT(1),
  Operatore INTEGER,
  TipoCompo TEXT(2),
  Denominazione TEXT(100),
  CodComune TEXT(6),
  Cap TEXT(5),
  Indirizzo TEXT(50),
  Tel TEXT(20),
  Fax TEXT(20),
  StatoEstero TEXT(30),
  CittaEstero TEXT(30),
  Riferimento TEXT(30),
  Email TEXT(80),
  PRIMARY KEY (NumDoma, SedeInteressata)
);

CREATE TABLE CorsiProp (
  NumDoma INTEGER NOT NULL REFERENCES Domande(NumDoma) ON DELETE CASCADE,
  SedeInteressata INTEGER NOT NULL,
  Corso TEXT(5) NOT NULL,
  GrupOpe TEXT(1),
  Operatore INTEGER,
  Guid TEXT(38),
  DenCorso TEXT(200),
  CodAsse TEXT(10),
  CodMisura TEXT(10),
  CodAzione TEXT(10),
  Tipologia TEXT(10),
  TipoFormazione TEXT(2),
  CodDest INTEGER,
  CodOra INTEGER,
  CompoResp INTEGER,
  DataAvvio TEXT(10),
  NumAll INTEGER,
  NumeroGiornate INTEGER,
  NumeroOrePerGiorn DOUBLE,
  Parametro DOUBLE,
  ParametroSpesa DOUBLE,
  TotaleSpesa DOUBLE,
  CodGruppo TEXT(10),
  CodSpesa TEXT(10),
  CodCert INTEGER,
  CodPerc INTEGER,
  CodQualif TEXT(10),
  IdAttivita_CorsoRifB111 INTEGER,
  CorsoRifC211B TEXT(100),
  CodIsti INTEGER,
  IstitutoLibero TEXT(100),
  CodSetto TEXT(10),
  CodComp TEXT(10),
  CodDest2 INTEGER,
  OreStage INTEGER,
  TotOreIter INTEGER,
  DurataTotIter INTEGER,
  ATI BOOLEAN NOT NULL DEFAULT 0,
  a1_ParamA1 DOUBLE,
  a1_Ore DOUBLE,
  a1_ParamC1 DOUBLE,
  a2_ParamA1 DOUBLE,
  a2_Ore DOUBLE,
  a2_ParamC1 DOUBLE,
  a3_ParamA1 DOUBLE,
  a3_Ore DOUBLE,
  a3_ParamC1 DOUBLE,
  Guid_anno1 TEXT(38),
  Guid_anno2 TEXT(38),
  Guid_anno3 TEXT(38),
  CodInd1 TEXT(10), DesInd1 TEXT(100),
  CodInd2 TEXT(10), DesInd2 TEXT(100),
  CodInd3 TEXT(10), DesInd3 TEXT(100),
  CodInd4 TEXT(10), DesInd4 TEXT(100),
  CodInd5 TEXT(10), DesInd5 TEXT(100),
  CodInd6 TEXT(10), DesInd6 TEXT(100),
  a1_ParamA2 DOUBLE,
  a1_ParamA3 DOUBLE,
  PRIMARY KEY (NumDoma, SedeInteressata, Corso)
);

CREATE TABLE CorsiPropSpese (
  NumDoma INTEGER NOT NULL REFERENCES Domande(NumDoma) ON DELETE CASCADE,
  SedeInteressata INTEGER NOT NULL,
  Corso TEXT(5) NOT NULL,
  ProgrAnno INTEGER NOT NULL,
  NumeroGiornate INTEGER,
  NumeroOrePerGiorn DOUBLE,
  Parametro DOUBLE,
  TotaleSpesa DOUBLE,
  CodGruppo TEXT(10),
  CodSpesa TEXT(10),
  PRIMARY KEY (NumDoma, SedeInteressata, Corso, ProgrAnno)
);

-- Operator registry. CorsiOper keeps the order of Domande from its third column on (the insertion
-- of an application copies by position); its last column is the one not copied.
CREATE TABLE CorsiOper (
  GrupOpe TEXT(1) NOT NULL,
  Operatore INTEGER NOT NULL,
  Denominazione TEXT(100),
  TipoOper TEXT(2),
  CodFisc TEXT(16),
  PIva TEXT(11),
  LegNome TEXT(35),
  LegComNasc TEXT(30),
  LegProvNasc TEXT(2),
  LegGGNasc TEXT(2),
  LegMMNasc TEXT(2),
  LegAAAANasc TEXT(4),
  ProvCCIAA TEXT(2),
  CodCCIAA TEXT(7),
  AnnoCCIAA TEXT(4),
  AttEcono INTEGER,
  Corrispondenza INTEGER,
  ContABI TEXT(5),
  ContDesBanca TEXT(30),
  ContCAB TEXT(5),
  ContAge TEXT(5),
  ContIndirAge TEXT(30),
  ContNumCC TEXT(15),
  ContIntCC TEXT(30),
  ContCIN TEXT(1),
  ContIBAN TEXT(27),
  Note TEXT(255),
  PRIMARY KEY (GrupOpe, Operatore)
);

CREATE TABLE CorsiCompo (
  GrupOpe TEXT(1) NOT NULL,
  Operatore INTEGER NOT NULL,
  Componente INTEGER NOT NULL,
  TipoCompo TEXT(2),
  Denominazione TEXT(100),
  CodComune TEXT(6),
  Cap TEXT(5),
  Indirizzo TEXT(50),
  Tel TEXT(20),
  Fax TEXT(20),
  StatoEstero TEXT(30),
  CittaEstero TEXT(30),
  Email TEXT(80),
  Riferimento TEXT(30),
  PRIMARY KEY (GrupOpe, Operatore, Componente)
);

CREATE TABLE CorsiSediOcc (
  SedeOcc INTEGER NOT NULL PRIMARY KEY,
  TipoCompo TEXT(2),
  Denominazione TEXT(100),
  Indirizzo TEXT(50),
  CodComune TEXT(6),
  Cap TEXT(5),
  Pref TEXT(10),
  Tel TEXT(20),
  PrefFax TEXT(10),
  Fax TEXT(20)
);

CREATE TABLE CorsiSediOccUtil (
  GrupOpe TEXT(1) NOT NULL,
  Operatore INTEGER NOT NULL,
  SedeOcc INTEGER NOT NULL,
  Componente INTEGER NOT NULL,
  Email TEXT(80),
  Riferimento TEXT(30),
  PRIMARY KEY (GrupOpe, Operatore, SedeOcc, Componente)
);

CREATE TABLE CorsiApprovati (
  IdAttivita INTEGER NOT NULL PRIMARY KEY,
  IdCorsoPrincipale INTEGER,
  GrupOpe TEXT(1),
  Operatore INTEGER,
  ProgrAttivita TEXT(11),
  AnnoInizio TEXT(4),
  ProgrAccorp INTEGER,
  CodDiret INTEGER,
  AnnGest TEXT(4),
  Componente INTEGER,
  SedeOcca INTEGER,
  CodQualif TEXT(6),
  DenCorso TEXT(200),
  CodObiettiv_Rif TEXT(2),
  CodObiet TEXT(2),
  CodAsse TEXT(2),
  CodSubAsse TEXT(2),
  LineaIntervento INTEGER,
  CodScol INTEGER,
  CodSetto INTEGER,
  AnnoSetto TEXT(4),
  CodComp INTEGER,
  AnnoComp TEXT(4),
  CodPerc INTEGER,
  CodOra INTEGER,
  CodCert INTEGER,
  DurataAnnOre INTEGER,
  NumAll INTEGER,
  TotIter INTEGER,
  Durata INTEGER,
  Stato INTEGER,
  TipoConv TEXT(2),
  NumConv INTEGER,
  Conv_PT_IpAddress TEXT(20),
  Conv_NumPratica INTEGER,
  NumPratica TEXT(20),
  ProvviProgAtt TEXT(4),
  ProvviProgAcc TEXT(2),
  Dom_NumPratica TEXT(50),
  Dom_ChiaveUtente TEXT(50),
  StatoAvanzamento INTEGER,
  PROV TEXT(3)
);

-- Decoding tables (filled by the decoding-table import, columns by position). Their text codes are keys
-- ignoring letter case, as the stored queries join them: "t1" is the row "T1", never a second one.
CREATE TABLE Asse (CodAsse TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, DesAsse TEXT);
CREATE TABLE Misura (CodAsse TEXT NOT NULL COLLATE NOCASE, CodMisura TEXT NOT NULL COLLATE NOCASE, DesMisura TEXT,
  PRIMARY KEY (CodAsse, CodMisura));
CREATE TABLE Azione (CodAsse TEXT NOT NULL COLLATE NOCASE, CodMisura TEXT NOT NULL COLLATE NOCASE,
  CodAzione TEXT NOT NULL COLLATE NOCASE, DesAzione TEXT, PRIMARY KEY (CodAsse, CodMisura, CodAzione));
CREATE TABLE Percorsi (CodPerc INTEGER NOT NULL PRIMARY KEY, DesPerc TEXT, NumAnni INTEGER);
CREATE TABLE AzioneDenomCorso (CodAsse TEXT NOT NULL COLLATE NOCASE, CodMisura TEXT NOT NULL COLLATE NOCASE,
  CodAzione TEXT NOT NULL COLLATE NOCASE, CodDenom INTEGER NOT NULL, DesAzione TEXT,
  PRIMARY KEY (CodAsse, CodMisura, CodAzione, CodDenom));
CREATE TABLE AzionePercorsi (CodAsse TEXT NOT NULL COLLATE NOCASE, CodMisura TEXT NOT NULL COLLATE NOCASE,
  CodAzione TEXT NOT NULL COLLATE NOCASE, CodPerc INTEGER NOT NULL,
  PRIMARY KEY (CodAsse, CodMisura, CodAzione, CodPerc));
CREATE TABLE AttEcono (AttEcono INTEGER NOT NULL PRIMARY KEY, Descrizione TEXT);
CREATE TABLE Destin (CodDest INTEGER NOT NULL PRIMARY KEY, DesDest TEXT);
CREATE TABLE AzioneDestin (CodAsse TEXT NOT NULL COLLATE NOCASE, CodMisura TEXT NOT NULL COLLATE NOCASE,
  CodAzione TEXT NOT NULL COLLATE NOCASE, CodDest INTEGER NOT NULL,
  PRIMARY KEY (CodAsse, CodMisura, CodAzione, CodDest));
CREATE TABLE Bacino (CodBacino INTEGER NOT NULL PRIMARY KEY, Descrizione TEXT, Prov TEXT, Capoluogo TEXT);
CREATE TABLE Certif (CodCert INTEGER NOT NULL PRIMARY KEY, DesCert TEXT);
CREATE TABLE Comuni (CodComune TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, Denominazione TEXT, PROV TEXT, Cap TEXT,
  CodBacino INTEGER, CodiceConversione TEXT, CodCatastale TEXT);
CREATE TABLE Comuni_Quartieri (ComIstat TEXT NOT NULL COLLATE NOCASE, Cod_Quartiere INTEGER NOT NULL,
  Denominazione TEXT, PRIMARY KEY (ComIstat, Cod_Quartiere));
CREATE TABLE Istituti (CodIsti INTEGER NOT NULL PRIMARY KEY, DesIsti TEXT);
CREATE TABLE Regioni (Regione TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, DesRegione TEXT);
CREATE TABLE Province (Prov TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, REGIONE INTEGER, SigProv TEXT, DesProv TEXT);
CREATE TABLE Prov_Asse (Prov TEXT NOT NULL COLLATE NOCASE, CodAsse TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (Prov, CodAsse));
CREATE TABLE Prov_Misura (Prov TEXT NOT NULL COLLATE NOCASE, CodAsse TEXT NOT NULL COLLATE NOCASE,
  CodMisura TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (Prov, CodAsse, CodMisura));
CREATE TABLE Prov_Azione (Prov TEXT NOT NULL COLLATE NOCASE, CodAsse TEXT NOT NULL COLLATE NOCASE,
  CodMisura TEXT NOT NULL COLLATE NOCASE, CodAzione TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (Prov, CodAsse, CodMisura, CodAzione));
CREATE TABLE ProvinceLoghiIndir (Prov TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, LOGO BLOB, Denominazione TEXT,
  Indirizzo TEXT, Cap TEXT, Tel TEXT, Email TEXT);
CREATE TABLE StatiEsteri (CodStato TEXT NOT NULL COLLATE NOCASE PRIMARY KEY, DenomStato TEXT, CodIstat TEXT);
CREATE TABLE TipoCompo (TipoCompo TEXT(2) NOT NULL COLLATE NOCASE PRIMARY KEY, Descrizione TEXT);
CREATE TABLE TipoOper (GrupOpe TEXT(1) NOT NULL COLLATE NOCASE, TipoOper TEXT(2) NOT NULL COLLATE NOCASE,
  Descrizione TEXT, PRIMARY KEY (GrupOpe, TipoOper));
-- No key: the rows of an action are told apart by situation and ranges.
CREATE TABLE MassimaliPar (CodAsse TEXT, CodMisura TEXT, CodAzione TEXT, SitIter TEXT, ParA DOUBLE,
  ParCmin INTEGER, ParCmax INTEGER, CodCentro INTEGER, CodSpesa INTEGER, ParB DOUBLE, ParC DOUBLE,
  ParD DOUBLE, TipoFormazione TEXT, Note TEXT);
CREATE TABLE CentroCostoSpesa (CodCentro INTEGER NOT NULL, CodSpesa INTEGER NOT NULL, Descrizione TEXT,
  PRIMARY KEY (CodCentro, CodSpesa));

-- Parameter tables delivered filled (see 03-seed.sql).
CREATE TABLE MassimaliParEuro (CodAsse TEXT NOT NULL, CodMisura TEXT NOT NULL, CodAzione TEXT NOT NULL,
  TipoFormazione TEXT(2) NOT NULL, MinOreGior INTEGER NOT NULL, MaxOreGior INTEGER NOT NULL,
  Parametro DOUBLE, codCentro INTEGER, codSpesa INTEGER,
  PRIMARY KEY (CodAsse, CodMisura, CodAzione, TipoFormazione, MinOreGior));
CREATE TABLE AzioneTipologia (CodAsse TEXT NOT NULL, CodMisura TEXT NOT NULL, CodAzione TEXT NOT NULL,
  CodTipologia TEXT NOT NULL, DesTipologia TEXT, PRIMARY KEY (CodAsse, CodMisura, CodAzione, CodTipologia));
CREATE TABLE Orari (CodOra INTEGER NOT NULL PRIMARY KEY, DesOra TEXT);
CREATE TABLE Qualifi (CodQualif TEXT NOT NULL PRIMARY KEY, DesQualif TEXT);
CREATE TABLE CentroCosto (CodCentro INTEGER NOT NULL PRIMARY KEY, DesCentro TEXT);
