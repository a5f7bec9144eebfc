-- Stored queries. Column names are those the program reads; a name that two joined tables share
-- carries its qualifier as part of the name ("QryComuniProv.Denominazione"). Writes through a view are
-- made by the recordset on the base table of each column (key columns of that table must be present).
-- Text codes are compared ignoring case (COLLATE NOCASE), as the recordsets' filters compare them: a
-- site typed "sl" is the legal seat, an action "00a" finds its row "00A". Existing databases take these
-- definitions at start-up (AggiornaQueryMemorizzate).

CREATE VIEW QryComuniProv AS
SELECT Comuni.CodComune AS CodComune, Comuni.Denominazione AS Denominazione, Comuni.Cap AS Cap,
       Province.SigProv AS SigProv, Bacino.Descrizione AS Descrizione, Comuni.PROV AS PROV,
       Comuni.CodiceConversione AS CodiceConversione
FROM Comuni
LEFT JOIN Province ON Province.Prov = Comuni.PROV COLLATE NOCASE
LEFT JOIN Bacino ON Bacino.CodBacino = Comuni.CodBacino;

CREATE VIEW QryCompo AS
SELECT K.GrupOpe AS GrupOpe, K.Operatore AS Operatore, K.Componente AS Componente, K.TipoCompo AS TipoCompo,
       K.Denominazione AS "CorsiCompo.Denominazione", K.CodComune AS CodComune,
       C.Denominazione AS "QryComuniProv.Denominazione", C.SigProv AS SIGPROV, K.Cap AS Cap,
       K.Indirizzo AS Indirizzo, K.Tel AS Tel, K.Fax AS Fax, K.StatoEstero AS StatoEstero,
       K.CittaEstero AS CittaEstero, K.Email AS Email, K.Riferimento AS Riferimento
FROM CorsiCompo K
LEFT JOIN QryComuniProv C ON C.CodComune = K.CodComune COLLATE NOCASE;

CREATE VIEW QryOper AS
SELECT O.GrupOpe AS GrupOpe, O.Operatore AS Operatore, O.Denominazione AS Denominazione, O.TipoOper AS TipoOper,
       O.CodFisc AS CodFisc, O.PIva AS PIva, O.Corrispondenza AS Corrispondenza
FROM CorsiOper O;

-- The site's own postal code is exposed also as "QryComuniProv.Cap": the sites editor shows and writes
-- the CAP under that name, and the write must reach only the site row.
CREATE VIEW QrySediInteressate AS
SELECT S.NumDoma AS NumDoma, S.GrupOpe AS GrupOpe, S.Operatore AS Operatore, S.SedeInteressata AS SedeInteressata,
       S.Denominazione AS "CorsiSediInteressate.Denominazione", S.TipoCompo AS TipoCompo,
       T.Descrizione AS "QrySediInteressate.TipoCompo.Descrizione", S.CodComune AS CodComune,
       C.Denominazione AS "QryComuniProv.Denominazione", S.Cap AS "QryComuniProv.Cap",
       S.Cap AS "CorsiSediInteressate.Cap", C.Descrizione AS "QryComuniProv.Descrizione", C.SigProv AS SIGProv,
       S.Indirizzo AS Indirizzo, S.Tel AS Tel, S.Fax AS Fax, S.StatoEstero AS StatoEstero,
       S.CittaEstero AS CittaEstero, S.Riferimento AS Riferimento, S.Email AS Email
FROM CorsiSediInteressate S
LEFT JOIN TipoCompo T ON T.TipoCompo = S.TipoCompo COLLATE NOCASE
LEFT JOIN QryComuniProv C ON C.CodComune = S.CodComune COLLATE NOCASE;

-- Sites holding at least one course. For an occasional site the component is the responsible
-- component of its first course.
CREATE VIEW QrySediIntCorsi AS
SELECT X.NumDoma AS NumDoma, X.GrupOpe AS GrupOpe, X.Operatore AS Operatore, X.SedeInteressata AS SedeInteressata,
       X.Componente AS componente, X.CompoResp AS CompoResp, X.TipoCompo AS TipoCompo,
       X.Denominazione AS "CorsiSediInteressate.Denominazione", K.Denominazione AS "CorsiCompo.Denominazione",
       C.Denominazione AS "QryComuniProv.Denominazione", X.CodComune AS CodComune, X.Cap AS Cap,
       C.Descrizione AS Descrizione, C.SigProv AS SIGProv, X.Indirizzo AS Indirizzo, X.Tel AS Tel, X.Fax AS Fax,
       X.Email AS Email, X.Riferimento AS Riferimento, X.StatoEstero AS StatoEstero, X.CittaEstero AS CittaEstero
FROM (SELECT S.NumDoma AS NumDoma, S.GrupOpe AS GrupOpe, S.Operatore AS Operatore,
             S.SedeInteressata AS SedeInteressata, S.TipoCompo AS TipoCompo, S.Denominazione AS Denominazione,
             S.CodComune AS CodComune, S.Cap AS Cap, S.Indirizzo AS Indirizzo, S.Tel AS Tel, S.Fax AS Fax,
             S.Email AS Email, S.Riferimento AS Riferimento, S.StatoEstero AS StatoEstero,
             S.CittaEstero AS CittaEstero,
             (SELECT P.CompoResp FROM CorsiProp P WHERE P.NumDoma = S.NumDoma
                AND P.SedeInteressata = S.SedeInteressata AND P.CompoResp IS NOT NULL
                ORDER BY P.Corso LIMIT 1) AS CompoResp,
             CASE WHEN S.SedeInteressata < 1000 THEN S.SedeInteressata
                  ELSE (SELECT P.CompoResp FROM CorsiProp P WHERE P.NumDoma = S.NumDoma
                          AND P.SedeInteressata = S.SedeInteressata AND P.CompoResp IS NOT NULL
                          ORDER BY P.Corso LIMIT 1) END AS Componente
      FROM CorsiSediInteressate S
      WHERE EXISTS (SELECT 1 FROM CorsiProp P WHERE P.NumDoma = S.NumDoma
                      AND P.SedeInteressata = S.SedeInteressata)) X
LEFT JOIN CorsiCompo K ON K.GrupOpe = X.GrupOpe COLLATE NOCASE AND K.Operatore = X.Operatore
     AND K.Componente = X.Componente
LEFT JOIN QryComuniProv C ON C.CodComune = X.CodComune COLLATE NOCASE
ORDER BY X.NumDoma, X.SedeInteressata;

CREATE VIEW QrySediOccUtil AS
SELECT U.GrupOpe AS GrupOpe, U.Operatore AS Operatore, U.SedeOcc AS "CorsiSediOccUtil.SedeOcc",
       U.Componente AS Componente, O.SedeOcc AS "CorsiSediOcc.SedeOcc", O.TipoCompo AS TipoCompo,
       O.Denominazione AS "CorsiSediOcc.Denominazione", O.CodComune AS CodComune,
       C.Denominazione AS "QryComuniProv.Denominazione", C.SigProv AS SIGPROV, O.Cap AS Cap,
       O.Indirizzo AS Indirizzo, O.Pref AS Pref, O.Tel AS Tel, O.PrefFax AS PrefFax, O.Fax AS Fax,
       U.Email AS Email, U.Riferimento AS Riferimento
FROM CorsiSediOccUtil U
INNER JOIN CorsiSediOcc O ON O.SedeOcc = U.SedeOcc
LEFT JOIN QryComuniProv C ON C.CodComune = O.CodComune COLLATE NOCASE;

CREATE VIEW QryDomande AS
SELECT D.NumDoma AS NumDoma, D.GrupOpe AS GrupOpe, D.Operatore AS Operatore, D.PROV AS PROV,
       D.Domanda AS Domanda, D.DenominazioneOP AS DenominazioneOP, D.TipoOper AS TipoOper,
       T.Descrizione AS "QryDomande.TipoOper.Descrizione", D.CodFisc AS CodFisc, D.PIva AS PIva,
       D.LegNome AS LegNome, D.LegComNasc AS LegComNasc, D.LegProvNasc AS LegProvNasc,
       D.LegGGNasc AS LegGGNasc, D.LegMMNasc AS LegMMNasc, D.LegAAAANasc AS LegAAAANasc,
       D.ProvCCIAA AS ProvCCIAA, D.CodCCIAA AS CodCCIAA, D.AnnoCCIAA AS AnnoCCIAA, D.AttEcono AS AttEcono,
       A.Descrizione AS "QryDomande.AttEcono.Descrizione", D.Corrispondenza AS Corrispondenza,
       K."CorsiCompo.Denominazione" AS Denominazione, K.TipoCompo AS TipoCompo,
       K.Indirizzo AS "QryCompo.Indirizzo", D.ContABI AS ContABI, D.ContDesBanca AS ContDesBanca,
       D.ContCAB AS ContCAB, D.ContAge AS ContAge, D.ContIndirAge AS ContIndirAge, D.ContNumCC AS ContNumCC,
       D.ContIntCC AS ContIntCC, D.ContCIN AS ContCIN, D.ContIBAN AS ContIBAN, D.DomPrece AS DomPrece,
       D.GGPrece AS GGPrece, D.MMPrece AS MMPrece, D.AAAAPrece AS AAAAPrece, D.DomProv AS DomProv,
       D.Direttiva AS Direttiva, D.AnnoDirettiva AS AnnoDirettiva, D.DomandaStampata AS DomandaStampata,
       D.DomandaTrasmessa AS DomandaTrasmessa
FROM Domande D
LEFT JOIN TipoOper T ON T.GrupOpe = D.GrupOpe COLLATE NOCASE AND T.TipoOper = D.TipoOper COLLATE NOCASE
LEFT JOIN AttEcono A ON A.AttEcono = D.AttEcono
LEFT JOIN QryCompo K ON K.GrupOpe = D.GrupOpe COLLATE NOCASE AND K.Operatore = D.Operatore
     AND K.Componente = D.Corrispondenza;

-- The legal seat of each application (its site of type "SL") with the operator's data.
CREATE VIEW QryDomandeSedLeg AS
SELECT D.NumDoma AS NumDoma, D.GrupOpe AS GrupOpe, D.Operatore AS Operatore,
       S.SedeInteressata AS SEDEINTERESSATA, S.SedeInteressata AS Componente, S.TipoCompo AS TipoCompo,
       O.Denominazione AS "CorsiOper.Denominazione", S.Denominazione AS "CorsiSediInteressate.Denominazione",
       S.CodComune AS CodComune, C.Denominazione AS "QryComuniProv.Denominazione", C.SigProv AS SigProv,
       S.Cap AS Cap, S.Indirizzo AS Indirizzo, S.Tel AS Tel, S.Fax AS Fax, S.StatoEstero AS StatoEstero,
       S.CittaEstero AS CittaEstero, S.Riferimento AS Riferimento, S.Email AS Email,
       D.ProvCCIAA AS ProvCCIAA, D.CodCCIAA AS CodCCIAA, D.AnnoCCIAA AS AnnoCCIAA, D.AttEcono AS AttEcono,
       A.Descrizione AS "QryDomandeSedLeg.AttEcono.Descrizione"
FROM Domande D
INNER JOIN CorsiSediInteressate S ON S.NumDoma = D.NumDoma AND S.TipoCompo = 'SL' COLLATE NOCASE
LEFT JOIN CorsiOper O ON O.GrupOpe = D.GrupOpe COLLATE NOCASE AND O.Operatore = D.Operatore
LEFT JOIN QryComuniProv C ON C.CodComune = S.CodComune COLLATE NOCASE
LEFT JOIN AttEcono A ON A.AttEcono = D.AttEcono;

CREATE VIEW Qry_AnagCompo AS
SELECT S.NumDoma AS NumDoma, S.GrupOpe AS GrupOpe, S.Operatore AS Operatore, K.Componente AS Componente,
       K.TipoCompo AS TipoCompo, K.Denominazione AS Denominazione, K.CodComune AS CodComune, K.Cap AS Cap,
       K.Indirizzo AS Indirizzo, K.Tel AS Tel, K.Fax AS Fax, K.StatoEstero AS StatoEstero,
       K.CittaEstero AS CittaEstero, K.Email AS Email, K.Riferimento AS Riferimento
FROM CorsiSediInteressate S
INNER JOIN CorsiCompo K ON K.GrupOpe = S.GrupOpe COLLATE NOCASE AND K.Operatore = S.Operatore
     AND K.Componente = S.SedeInteressata;

-- The courses with their descriptions; every join keeps the course row. Writes reach CorsiProp.
CREATE VIEW QryCorsi AS
SELECT P.NumDoma AS NumDoma, P.GrupOpe AS GrupOpe, P.Operatore AS Operatore, P.SedeInteressata AS SedeInteressata,
       P.Corso AS Corso, P.Guid AS Guid, P.DenCorso AS "CorsiProp.DenCorso", P.CompoResp AS CompoResp,
       SI."CorsiSediInteressate.Denominazione" AS "QrySediInteressate.CorsiSediInteressate.Denominazione",
       SI.TipoCompo AS "QrySediInteressate.TipoCompo",
       SI."QrySediInteressate.TipoCompo.Descrizione" AS "QrySediInteressate.TipoCompo.Descrizione",
       QC."CorsiCompo.Denominazione" AS "CorsiCompo.Denominazione", QC.TipoCompo AS "QryCompo.TipoCompo",
       QC.Indirizzo AS Indirizzo, QC.CodComune AS "QryCompo.CodComune",
       QC."QryComuniProv.Denominazione" AS "QryCompo.QryComuniProv.Denominazione", QC.SIGPROV AS "QryCompo.SIGPROV",
       P.CodQualif AS CodQualif, P.CodAsse AS CodAsse, A.DesAsse AS DesAsse, P.CodMisura AS CodMisura,
       M.DesMisura AS DesMisura, P.CodAzione AS CodAzione, Z.DesAzione AS DesAzione, P.Tipologia AS Tipologia,
       P.TipoFormazione AS TipoFormazione, P.DataAvvio AS DataAvvio, P.CodDest AS CodDest, D.DesDest AS DesDest,
       P.CodCert AS CodCert, P.CodPerc AS CodPerc, P.NumAll AS NumAll, P.NumeroGiornate AS NumeroGiornate,
       P.NumeroOrePerGiorn AS NumeroOrePerGiorn, P.CodOra AS CodOra, P.CodGruppo AS CodGruppo,
       P.CodSpesa AS CodSpesa, P.ParametroSpesa AS ParametroSpesa, P.Parametro AS Parametro,
       P.TotaleSpesa AS TotaleSpesa, P.TotOreIter AS TotOreIter, P.DurataTotIter AS DurataTotIter,
       P.CorsoRifC211B AS CorsoRifC211B, P.CodIsti AS CodIsti, I.DesIsti AS DesIsti,
       P.IstitutoLibero AS IstitutoLibero, P.IdAttivita_CorsoRifB111 AS IdAttivita_CorsoRifB111,
       CA.ProgrAttivita AS ProgrAttivita, CA.Componente AS Componente, CA.SedeOcca AS SedeOcca,
       CA.DenCorso AS "CorsiApprovati.DenCorso", CA.DurataAnnOre AS DurataAnnOre, CA.TotIter AS TotIter,
       CA.Durata AS Durata, CA.ProvviProgAtt AS ProvviProgAtt, CA.PROV AS "CorsiApprovati.Prov",
       CA.TipoConv AS TipoConv, CA.ProgrAccorp AS ProgrAccorp, P.ATI AS ATI,
       P.a1_ParamA1 AS a1_ParamA1, P.a1_Ore AS a1_Ore, P.a1_ParamC1 AS a1_ParamC1,
       P.a2_ParamA1 AS a2_ParamA1, P.a2_Ore AS a2_Ore, P.a2_ParamC1 AS a2_ParamC1,
       P.a3_ParamA1 AS a3_ParamA1, P.a3_Ore AS a3_Ore, P.a3_ParamC1 AS a3_ParamC1,
       P.Guid_anno1 AS Guid_anno1, P.Guid_anno2 AS Guid_anno2, P.Guid_anno3 AS Guid_anno3,
       P.a1_ParamA2 AS a1_ParamA2, P.a1_ParamA3 AS a1_ParamA3
FROM CorsiProp P
LEFT JOIN QrySediInteressate SI ON SI.NumDoma = P.NumDoma AND SI.SedeInteressata = P.SedeInteressata
LEFT JOIN QryCompo QC ON QC.Componente = P.CompoResp AND QC.Operatore = P.Operatore
     AND QC.GrupOpe = P.GrupOpe COLLATE NOCASE
LEFT JOIN Asse A ON A.CodAsse = P.CodAsse COLLATE NOCASE
LEFT JOIN Misura M ON M.CodAsse = P.CodAsse COLLATE NOCASE AND M.CodMisura = P.CodMisura COLLATE NOCASE
LEFT JOIN Azione Z ON Z.CodAsse = P.CodAsse COLLATE NOCASE AND Z.CodMisura = P.CodMisura COLLATE NOCASE
     AND Z.CodAzione = P.CodAzione COLLATE NOCASE
LEFT JOIN Destin D ON D.CodDest = P.CodDest
LEFT JOIN Istituti I ON I.CodIsti = P.CodIsti
LEFT JOIN CorsiApprovati CA ON CA.IdAttivita = P.IdAttivita_CorsoRifB111;

-- One row per course and cost year; a course without cost rows still gives one row (year 1), so that
-- every course reaches the transmission.
CREATE VIEW QryCorsiPropSpese AS
SELECT P.NumDoma AS NumDoma, P.SedeInteressata AS SedeInteressata, P.Corso AS Corso,
       COALESCE(S.ProgrAnno, 1) AS ProgrAnno, P.GrupOpe AS GrupOpe, P.Operatore AS Operatore,
       P.CompoResp AS CompoResp, P.DenCorso AS DenCorso, P.CodDest AS CodDest, P.CodAsse AS CodAsse,
       P.CodMisura AS CodMisura, P.CodAzione AS CodAzione, P.Tipologia AS Tipologia, P.NumAll AS NumAll,
       P.Parametro AS Parametro, P.DataAvvio AS DataAvvio, P.CodGruppo AS CodGruppo, P.CodSpesa AS CodSpesa,
       P.NumeroGiornate AS NumeroGiornate, P.NumeroOrePerGiorn AS NumeroOrePerGiorn,
       P.TotaleSpesa AS TotaleSpesa, P.TipoFormazione AS "CorsiProp.TipoFormazione"
FROM CorsiProp P
LEFT JOIN CorsiPropSpese S ON S.NumDoma = P.NumDoma AND S.SedeInteressata = P.SedeInteressata
     AND S.Corso = P.Corso COLLATE NOCASE
ORDER BY P.NumDoma, P.SedeInteressata, P.Corso, ProgrAnno;

CREATE VIEW QryCorsiApprovati AS
SELECT CA.IdAttivita AS IdAttivita, CA.IdCorsoPrincipale AS IdCorsoPrincipale, CA.GrupOpe AS GrupOpe,
       CA.Operatore AS Operatore, CA.ProgrAttivita AS ProgrAttivita, CA.AnnoInizio AS AnnoInizio,
       CA.ProgrAccorp AS ProgrAccorp, CA.CodDiret AS CodDiret, CA.AnnGest AS AnnGest, CA.DenCorso AS DenCorso,
       CA.Componente AS Componente, QC."CorsiCompo.Denominazione" AS "CorsiCompo.Denominazione",
       QC.TipoCompo AS "QryCompo.TipoCompo", TC.Descrizione AS Descrizione, QC.CodComune AS "QryCompo.CodComune",
       QC."QryComuniProv.Denominazione" AS "QryCompo.QryComuniProv.Denominazione",
       QC.SIGPROV AS "QryCompo.SIGPROV", QC.Cap AS "QryCompo.Cap", QC.Indirizzo AS "QryCompo.Indirizzo",
       CA.SedeOcca AS SedeOcca, SO.Denominazione AS "CorsiSediOcc.Denominazione",
       SO.TipoCompo AS "QrySediOccUtil.TipoCompo", SO.CodComune AS "QrySediOccUtil.CodComune",
       SOC.Denominazione AS "QrySediOccUtil.QryComuniProv.Denominazione", SOC.SigProv AS "QrySediOccUtil.SIGPROV",
       SO.Cap AS "QrySediOccUtil.Cap", SO.Indirizzo AS "QrySediOccUtil.Indirizzo",
       CA.CodQualif AS CodQualif, CA.CodObiettiv_Rif AS CodObiettiv_Rif, CA.CodObiet AS CodObiet,
       CA.CodAsse AS CodAsse, CA.CodSubAsse AS CodSubAsse, CA.LineaIntervento AS LineaIntervento,
       CA.CodScol AS CodScol, CA.CodSetto AS CodSetto, CA.AnnoSetto AS AnnoSetto, CA.CodComp AS CodComp,
       CA.AnnoComp AS AnnoComp, CA.CodPerc AS CodPerc, CA.CodOra AS CodOra, CA.CodCert AS CodCert,
       CA.DurataAnnOre AS DurataAnnOre, CA.NumAll AS NumAll, CA.TotIter AS TotIter, CA.Durata AS Durata,
       CA.Stato AS Stato, CA.NumConv AS NumConv, CA.Conv_PT_IpAddress AS Conv_PT_IpAddress,
       CA.Conv_NumPratica AS Conv_NumPratica, CA.NumPratica AS NumPratica, CA.ProvviProgAtt AS ProvviProgAtt,
       CA.ProvviProgAcc AS ProvviProgAcc, CA.Dom_NumPratica AS Dom_NumPratica,
       CA.Dom_ChiaveUtente AS Dom_ChiaveUtente, CA.StatoAvanzamento AS StatoAvanzamento, CA.PROV AS PROV,
       CA.TipoConv AS TipoConv
FROM CorsiApprovati CA
LEFT JOIN QryCompo QC ON QC.GrupOpe = CA.GrupOpe COLLATE NOCASE AND QC.Operatore = CA.Operatore
     AND QC.Componente = CA.Componente
LEFT JOIN TipoCompo TC ON TC.TipoCompo = QC.TipoCompo COLLATE NOCASE
LEFT JOIN CorsiSediOcc SO ON SO.SedeOcc = CA.SedeOcca
LEFT JOIN QryComuniProv SOC ON SOC.CodComune = SO.CodComune COLLATE NOCASE;
