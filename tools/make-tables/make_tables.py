#!/usr/bin/env python3
"""Writes the sample decoding-table files of resources/tabelle (Windows-1252, CR LF).

Every file starts with its mode line and holds one '#'-wrapped row per line, in the column
order of the table in resources/schema. Run from anywhere: python3 tools/make-tables/make_tables.py
"""
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'tabelle')


def write(table, rows, mode='INSTALLAZIONE'):
    lines = [mode] + ['#' + '#,#'.join(str(v) for v in r) + '#' for r in rows]
    data = ''.join(l + '\r\n' for l in lines).encode('cp1252')
    with open(os.path.join(OUT, table + '.txt'), 'wb') as f:
        f.write(data)


# Axes, measures and actions. The action key is CodAsse.CodMisura.CodAzione; its last two digits
# give the training type (01/03/05/07 classroom or e-learning, 02/04/06/08 laboratory).
ASSI = [
    ('1', 'Occupazione'),
    ('2', 'Inclusione sociale e lotta alla povertà'),
    ('3', 'Istruzione e formazione'),
    ('4', 'Capacità istituzionale e amministrativa'),
    ('5', 'Assistenza tecnica'),
]
MISURE = [
    ('1', '8I', "Accesso all'occupazione per le persone in cerca di lavoro e inattive"),
    ('1', '8II', "Integrazione sostenibile nel mercato del lavoro dei giovani"),
    ('1', '8IV', "Uguaglianza tra uomini e donne in tutti i settori"),
    ('1', '8V', "Adattamento dei lavoratori, delle imprese e degli imprenditori ai cambiamenti"),
    ('1', '8VII', "Modernizzazione delle istituzioni del mercato del lavoro"),
    ('2', '9I', "Inclusione attiva, pari opportunità e partecipazione attiva"),
    ('2', '9IV', "Miglioramento dell'accesso a servizi accessibili, sostenibili e di qualità"),
    ('3', '10I', "Riduzione e prevenzione dell'abbandono scolastico precoce"),
    ('3', '10II', "Miglioramento della qualità dell'istruzione superiore"),
    ('3', '10III', "Rafforzamento della parità di accesso all'apprendimento permanente"),
    ('3', '10IV', "Migliore aderenza al mercato del lavoro dei sistemi di istruzione e formazione"),
    ('4', '11I', "Investimento nella capacità istituzionale e nell'efficacia delle amministrazioni"),
    ('5', 'AT', "Assistenza tecnica al programma operativo"),
]
AZIONI_DESC = [
    "Formazione per l'inserimento lavorativo",
    'Laboratori professionalizzanti',
    'Percorsi di qualificazione',
    'Tirocini di orientamento e formazione',
    'Formazione continua aziendale',
    'Percorsi di specializzazione tecnica',
    'Alta formazione e master',
    'Formazione a distanza',
    "Orientamento e bilancio di competenze",
    'Accompagnamento alla creazione d\'impresa',
]


def azioni():
    rows = []
    special = {('1', '8II'): '2.04.07', ('2', '9I'): '7.01.01'}
    for n, (asse, mis, _) in enumerate(MISURE):
        codes = []
        if (asse, mis) in special:
            codes.append(special[(asse, mis)])
        major = (n % 7) + 1
        for k, last in enumerate(['01', '02', '03', '04', '05', '06', '08', '10']):
            if len(codes) >= 6:
                break
            code = '%d.%02d.%s' % (major, k + 1, last)
            if code not in codes:
                codes.append(code)
        for k, code in enumerate(codes):
            desc = AZIONI_DESC[(n + k) % len(AZIONI_DESC)]
            if code in special.values():
                desc = {'2.04.07': 'Percorsi formativi per giovani NEET con corso di riferimento',
                        '7.01.01': 'Percorsi integrati per persone svantaggiate con corso di riferimento'}[code]
            rows.append((asse, mis, code, desc))
    # One action whose key matches no training-type rule, so that every kind of key can be tried.
    rows.append(('5', 'AT', '6.07.10', 'Azioni di sistema'))
    return rows


DESTIN = [
    (1, 'Disoccupati'), (2, 'Inoccupati in cerca di prima occupazione'), (3, 'Occupati'),
    (4, 'Giovani under 25'), (5, 'Donne'), (6, 'Lavoratori over 50'), (7, 'Persone con disabilità'),
    (8, 'Immigrati'), (9, 'Detenuti ed ex detenuti'), (10, 'Imprenditori e lavoratori autonomi'),
    (11, 'Studenti'), (12, 'Dipendenti pubblici'),
]
PERCORSI = [(1, 'Percorso annuale', 1), (2, 'Percorso biennale', 2), (3, 'Percorso triennale', 3),
            (4, 'Percorso modulare', 1)]
CERTIF = [(1, 'Attestato di frequenza'), (2, 'Qualifica professionale'), (3, 'Attestato di specializzazione'),
          (4, 'Certificazione delle competenze'), (5, 'Diploma professionale'), (6, 'Nessuna certificazione')]
ATTECONO = [
    (111, 'Coltivazione di cereali, legumi e semi oleosi'), (1011, 'Lavorazione e conservazione di carne'),
    (1051, 'Industria lattiero-casearia'), (1392, 'Confezionamento di articoli tessili'),
    (2511, 'Fabbricazione di strutture metalliche'), (2562, 'Lavori di meccanica generale'),
    (2811, 'Fabbricazione di motori e turbine'), (3511, 'Produzione di energia elettrica'),
    (4120, 'Costruzione di edifici residenziali e non residenziali'), (4321, 'Installazione di impianti elettrici'),
    (4711, 'Commercio al dettaglio in esercizi non specializzati'), (4941, 'Trasporto di merci su strada'),
    (5510, 'Alberghi e strutture simili'), (5610, 'Ristoranti e attività di ristorazione mobile'),
    (6201, 'Produzione di software non connesso all\'edizione'), (6920, 'Contabilità, consulenza fiscale e del lavoro'),
    (7022, 'Consulenza imprenditoriale e amministrativa'), (8041, 'Scuole e corsi di formazione professionale'),
    (8042, 'Formazione professionale e aggiornamento'), (8532, 'Istruzione secondaria tecnica e professionale'),
    (8559, 'Altri servizi di istruzione'), (8610, 'Servizi ospedalieri'), (8810, 'Assistenza sociale non residenziale'),
    (9411, 'Attività di organizzazioni economiche e di datori di lavoro'), (9499, 'Attività di altre organizzazioni associative'),
]
REGIONI = [
    ('00', 'SUPER-REGIONE'), ('01', 'PIEMONTE'), ('02', "VALLE D'AOSTA"), ('03', 'LOMBARDIA'),
    ('04', 'TRENTINO-ALTO ADIGE'), ('05', 'VENETO'), ('06', 'FRIULI-VENEZIA GIULIA'), ('07', 'LIGURIA'),
    ('08', 'EMILIA-ROMAGNA'), ('09', 'TOSCANA'), ('10', 'UMBRIA'), ('11', 'MARCHE'), ('12', 'LAZIO'),
    ('13', 'ABRUZZO'), ('14', 'MOLISE'), ('15', 'CAMPANIA'), ('16', 'PUGLIA'), ('17', 'BASILICATA'),
    ('18', 'CALABRIA'), ('19', 'SICILIA'), ('20', 'SARDEGNA'),
]
# province code, sign, name, region, first postcode, municipalities (name, code or None)
PROVINCE = [
    ('001', 'TO', 'TORINO', 1, 10010, [('TORINO', 272), 'MONCALIERI', 'COLLEGNO', 'RIVOLI', 'NICHELINO', 'SETTIMO TORINESE',
                                      'CHIERI', 'PINEROLO', 'IVREA', 'CARMAGNOLA', "SANT'AMBROGIO DI TORINO", 'SUSA',
                                      'AVIGLIANA', 'CIRIÈ', 'VENARIA REALE', 'GRUGLIASCO', 'ORBASSANO', 'BRUINO']),
    ('007', 'AO', 'AOSTA', 2, 11010, [('AOSTA', 3), 'CHÂTILLON', 'SAINT-VINCENT', 'COURMAYEUR', 'PONT-SAINT-MARTIN',
                                     'VERRÈS', "GRESSONEY-SAINT-JEAN", 'LA THUILE']),
    ('015', 'MI', 'MILANO', 3, 20010, [('MILANO', 146), 'SESTO SAN GIOVANNI', 'CINISELLO BALSAMO', 'LEGNANO', 'RHO',
                                      'COLOGNO MONZESE', 'PADERNO DUGNANO', 'ROZZANO', 'SAN GIULIANO MILANESE',
                                      'PIOLTELLO', 'ABBIATEGRASSO', 'MAGENTA', 'CORSICO', 'BOLLATE', 'SAN DONATO MILANESE']),
    ('013', 'CO', 'COMO', 3, 22010, [('COMO', 75), 'CANTÙ', 'ERBA', 'MARIANO COMENSE', 'OLGIATE COMASCO', 'MENAGGIO',
                                    'CERNOBBIO', 'LOMAZZO']),
    ('098', 'LO', 'LODI', 3, 26810, [('LODI', 31), 'CODOGNO', "SANT'ANGELO LODIGIANO", 'CASALPUSTERLENGO',
                                    'LODI VECCHIO', 'ZELO BUON PERSICO']),
    ('021', 'BZ', 'BOLZANO', 4, 39010, [('BOLZANO', 8), 'MERANO', 'BRESSANONE', 'LAIVES', 'BRUNICO', 'APPIANO SULLA STRADA DEL VINO',
                                       'VIPITENO', 'SAN CANDIDO', 'ORTISEI', 'SELVA DI VAL GARDENA', 'NATURNO']),
    ('022', 'TN', 'TRENTO', 4, 38010, [('TRENTO', 205), ('ROVERETO', 161), ('PERGINE VALSUGANA', 139), 'ARCO', 'RIVA DEL GARDA',
                                      'MORI', 'LAVIS', 'ALA', 'LEVICO TERME', 'MEZZOLOMBARDO', 'CLES', 'TIONE DI TRENTO',
                                      'BORGO VALSUGANA', 'PREDAZZO', 'CAVALESE', 'MOENA', "SANT'ORSOLA TERME"]),
    ('027', 'VE', 'VENEZIA', 5, 30010, [('VENEZIA', 42), 'CHIOGGIA', 'SAN DONÀ DI PIAVE', 'MIRANO', 'SPINEA',
                                       'MARTELLAGO', 'PORTOGRUARO', 'JESOLO', 'DOLO', 'NOALE', "CAVALLINO-TREPORTI",
                                       'SCORZÈ', 'ERACLEA']),
    ('030', 'UD', 'UDINE', 6, 33010, [('UDINE', 129), 'CODROIPO', 'CIVIDALE DEL FRIULI', 'LATISANA', 'TOLMEZZO',
                                     'SAN GIOVANNI AL NATISONE', 'GEMONA DEL FRIULI', 'TARVISIO']),
    ('010', 'GE', 'GENOVA', 7, 16010, [('GENOVA', 25), 'RAPALLO', 'CHIAVARI', 'SESTRI LEVANTE', 'LAVAGNA', 'ARENZANO',
                                      "SANTA MARGHERITA LIGURE", 'CAMOGLI', 'RECCO']),
    ('037', 'BO', 'BOLOGNA', 8, 40010, [('BOLOGNA', 6), 'IMOLA', 'CASALECCHIO DI RENO', "SAN LAZZARO DI SAVENA",
                                       'CASTEL SAN PIETRO TERME', 'BUDRIO', "SAN GIOVANNI IN PERSICETO",
                                       "SANT'AGATA BOLOGNESE", 'ZOLA PREDOSA', 'VERGATO']),
    ('040', 'FC', 'FORLÌ-CESENA', 8, 47010, [('FORLÌ', 12), 'CESENA', 'CESENATICO', 'SAVIGNANO SUL RUBICONE',
                                            'FORLIMPOPOLI', 'BERTINORO', 'GATTEO', "SANTA SOFIA", 'BAGNO DI ROMAGNA',
                                            'PREDAPPIO', 'MELDOLA']),
    ('099', 'RN', 'RIMINI', 8, 47810, [('RIMINI', 14), 'RICCIONE', 'CATTOLICA', 'BELLARIA-IGEA MARINA',
                                      "SANTARCANGELO DI ROMAGNA", 'MISANO ADRIATICO', 'CORIANO', 'VERUCCHIO']),
    ('048', 'FI', 'FIRENZE', 9, 50010, [('FIRENZE', 17), 'SCANDICCI', 'SESTO FIORENTINO', 'EMPOLI', 'CAMPI BISENZIO',
                                       'BAGNO A RIPOLI', 'FIGLINE E INCISA VALDARNO', 'BORGO SAN LORENZO',
                                       "SAN CASCIANO IN VAL DI PESA", 'FIESOLE', 'CERTALDO', 'PONTASSIEVE']),
    ('054', 'PG', 'PERUGIA', 10, 6010, [('PERUGIA', 39), 'FOLIGNO', 'CITTÀ DI CASTELLO', 'SPOLETO', 'GUBBIO', 'ASSISI',
                                       'BASTIA UMBRA', 'MARSCIANO', 'TODI', 'UMBERTIDE', 'NORCIA', 'CASCIA']),
    ('041', 'PU', 'PESARO E URBINO', 11, 61010, [('PESARO', 44), 'FANO', 'URBINO', "SANT'ANGELO IN VADO", 'FOSSOMBRONE',
                                                'CAGLI', 'VALLEFOGLIA', 'MONDOLFO', 'MONTECALVO IN FOGLIA']),
    ('109', 'FM', 'FERMO', 11, 63810, [('FERMO', 6), 'PORTO SANT\'ELPIDIO', "SANT'ELPIDIO A MARE", 'PORTO SAN GIORGIO',
                                      'MONTEGRANARO', 'AMANDOLA']),
    ('058', 'RM', 'ROMA', 12, 10, [('ROMA', 91), 'GUIDONIA MONTECELIO', 'FIUMICINO', 'POMEZIA', 'TIVOLI', 'VELLETRI',
                                 'ANZIO', 'CIVITAVECCHIA', 'NETTUNO', 'LADISPOLI', 'ARDEA', 'MARINO', 'ALBANO LAZIALE',
                                 'FRASCATI', 'MONTEROTONDO', 'CERVETERI', "SANT'ANGELO ROMANO", 'CIAMPINO',
                                 'GENZANO DI ROMA', 'COLLEFERRO', 'BRACCIANO', 'SUBIACO']),
    ('066', 'AQ', "L'AQUILA", 13, 67010, [("L'AQUILA", 49), 'AVEZZANO', 'SULMONA', 'CELANO', 'PRATOLA PELIGNA',
                                        'TAGLIACOZZO', "CASTEL DI SANGRO", 'PESCASSEROLI', 'ROCCA DI MEZZO',
                                        'SCANNO', "SAN DEMETRIO NE' VESTINI", 'PIZZOLI', 'MONTEREALE', 'CARSOLI',
                                        'TRASACCO', 'PESCINA', "SANT'EUSANIO FORCONESE", 'NAVELLI', 'OVINDOLI']),
    ('067', 'TE', 'TERAMO', 13, 64010, [('TERAMO', 41), 'GIULIANOVA', 'ROSETO DEGLI ABRUZZI', 'MARTINSICURO', 'ATRI',
                                       'ALBA ADRIATICA', 'TORTORETO', 'SILVI', 'PINETO', "SANT'EGIDIO ALLA VIBRATA",
                                       "SANT'OMERO", 'NERETO', 'CAMPLI', 'MOSCIANO SANT\'ANGELO']),
    ('068', 'PE', 'PESCARA', 13, 65010, [('PESCARA', 28), 'MONTESILVANO', 'SPOLTORE', 'CITTÀ SANT\'ANGELO', 'PENNE',
                                        'CEPAGATTI', 'LORETO APRUTINO', 'SCAFA', 'POPOLI', 'CARAMANICO TERME',
                                        'MANOPPELLO', 'PIANELLA', 'COLLECORVINO']),
    ('069', 'CH', 'CHIETI', 13, 66010, [('CHIETI', 22), 'VASTO', 'LANCIANO', 'ORTONA', 'FRANCAVILLA AL MARE',
                                       'SAN SALVO', 'GUARDIAGRELE', 'ATESSA', "SAN GIOVANNI TEATINO", 'CASALBORDINO',
                                       "CASTEL FRENTANO", 'TORINO DI SANGRO', 'FOSSACESIA', 'ROCCA SAN GIOVANNI',
                                       "SANT'EUSANIO DEL SANGRO", 'PALENA']),
    ('070', 'CB', 'CAMPOBASSO', 14, 86010, [('CAMPOBASSO', 6), 'TERMOLI', 'BOJANO', 'LARINO', 'RICCIA',
                                           "SANT'ELIA A PIANISI", 'GUGLIONESI', 'MONTENERO DI BISACCIA']),
    ('063', 'NA', 'NAPOLI', 15, 80010, [('NAPOLI', 49), 'GIUGLIANO IN CAMPANIA', 'TORRE DEL GRECO', 'POZZUOLI',
                                       'CASORIA', 'CASTELLAMMARE DI STABIA', 'AFRAGOLA', 'PORTICI', 'ERCOLANO',
                                       'MARANO DI NAPOLI', 'ACERRA', "SANT'ANASTASIA", "SANT'ANTONIO ABATE",
                                       'POMIGLIANO D\'ARCO', 'NOLA', 'SORRENTO', 'CAPRI', 'ISCHIA', 'PROCIDA',
                                       "SAN GIUSEPPE VESUVIANO", 'OTTAVIANO', 'SOMMA VESUVIANA']),
    ('062', 'BN', 'BENEVENTO', 15, 82010, [('BENEVENTO', 8), "SANT'AGATA DE' GOTI", 'MONTESARCHIO', 'TELESE TERME',
                                          'AIROLA', "SAN GIORGIO DEL SANNIO", 'CERRETO SANNITA']),
    ('072', 'BA', 'BARI', 16, 70010, [('BARI', 6), 'ALTAMURA', 'MOLFETTA', 'BITONTO', 'MONOPOLI', 'CORATO',
                                     'GRAVINA IN PUGLIA', 'GIOIA DEL COLLE', 'CONVERSANO', 'POLIGNANO A MARE',
                                     'PUTIGNANO', 'TRIGGIANO', 'MODUGNO', 'NOCI', 'ACQUAVIVA DELLE FONTI']),
    ('075', 'LE', 'LECCE', 16, 73010, [('LECCE', 35), 'NARDÒ', 'GALATINA', 'COPERTINO', 'GALLIPOLI', 'MAGLIE',
                                      'CASARANO', 'TRICASE', 'OTRANTO', "SANTA CESAREA TERME", 'SQUINZANO']),
    ('076', 'PZ', 'POTENZA', 17, 85010, [('POTENZA', 63), 'MELFI', 'RIONERO IN VULTURE', 'LAVELLO', 'VENOSA',
                                        'LAURIA', "SANT'ARCANGELO", 'AVIGLIANO']),
    ('078', 'CS', 'COSENZA', 18, 87010, [('COSENZA', 45), 'CORIGLIANO-ROSSANO', 'RENDE', 'CASTROVILLARI',
                                        'ACRI', 'MONTALTO UFFUGO', 'PAOLA', "SAN GIOVANNI IN FIORE", 'AMANTEA']),
    ('082', 'PA', 'PALERMO', 19, 90010, [('PALERMO', 53), 'BAGHERIA', 'CARINI', 'MONREALE', 'PARTINICO', 'TERMINI IMERESE',
                                        'MISILMERI', 'CEFALÙ', 'CORLEONE', 'PETRALIA SOTTANA', "SANTA FLAVIA",
                                        'ISOLA DELLE FEMMINE', 'CASTELBUONO']),
    ('087', 'CT', 'CATANIA', 19, 95010, [('CATANIA', 15), 'ACIREALE', 'PATERNÒ', 'MISTERBIANCO', 'CALTAGIRONE',
                                        'ADRANO', 'GIARRE', "SANT'AGATA LI BATTIATI", 'RANDAZZO', 'BRONTE',
                                        'PALAGONIA', "SAN GIOVANNI LA PUNTA"]),
    ('092', 'CA', 'CAGLIARI', 20, 9010, [('CAGLIARI', 9), 'QUARTU SANT\'ELENA', 'SELARGIUS', 'ASSEMINI', 'CAPOTERRA',
                                        'MONSERRATO', 'SESTU', "SANT'ANTIOCO", 'VILLASIMIUS', 'PULA', 'DECIMOMANNU']),
]

STATI = [
    ('Z100', 'ALBANIA', '201'), ('Z101', 'ANDORRA', '202'), ('Z102', 'AUSTRIA', '203'), ('Z103', 'BELGIO', '206'),
    ('Z104', 'BULGARIA', '209'), ('Z107', 'DANIMARCA', '212'), ('Z109', 'FINLANDIA', '214'),
    ('Z110', 'FRANCIA', '215'), ('Z112', 'GERMANIA', '216'), ('Z114', 'REGNO UNITO', '219'),
    ('Z115', 'GRECIA', '220'), ('Z116', 'IRLANDA', '221'), ('Z158', 'SERBIA', '271'),
    ('Z119', 'LIECHTENSTEIN', '225'), ('Z120', 'LUSSEMBURGO', '226'), ('Z121', 'MALTA', '227'),
    ('Z123', 'MONACO', '229'), ('Z125', 'NORVEGIA', '231'), ('Z126', 'PAESI BASSI', '232'),
    ('Z127', 'POLONIA', '233'), ('Z128', 'PORTOGALLO', '234'), ('Z129', 'ROMANIA', '235'),
    ('Z130', 'SAN MARINO', '236'), ('Z131', 'SPAGNA', '239'), ('Z132', 'SVEZIA', '240'),
    ('Z133', 'SVIZZERA', '241'), ('Z138', 'UCRAINA', '243'), ('Z106', 'CITTÀ DEL VATICANO', '246'),
    ('Z149', 'CROAZIA', '250'), ('Z150', 'SLOVENIA', '251'), ('Z154', 'MOLDOVA', '254'),
    ('Z210', 'CINA', '314'), ('Z222', 'INDIA', '330'), ('Z219', 'GIAPPONE', '326'),
    ('Z236', 'PAKISTAN', '344'), ('Z249', 'BANGLADESH', '305'), ('Z216', 'FILIPPINE', '323'),
    ('Z301', 'ALGERIA', '401'), ('Z313', "COSTA D'AVORIO", '404'), ('Z318', 'GHANA', '423'),
    ('Z330', 'MAROCCO', '436'), ('Z335', 'NIGERIA', '443'), ('Z343', 'SENEGAL', '450'),
    ('Z336', 'EGITTO', '419'), ('Z352', 'TUNISIA', '460'), ('Z404', "STATI UNITI D'AMERICA", '536'),
    ('Z401', 'CANADA', '509'), ('Z514', 'MESSICO', '527'), ('Z600', 'ARGENTINA', '602'),
    ('Z602', 'BRASILE', '605'), ('Z605', 'ECUADOR', '609'), ('Z611', 'PERÙ', '615'),
    ('Z700', 'AUSTRALIA', '701'),
]

TIPI_COMPO = [('SL', 'Sede legale'), ('SO', 'Sede operativa'), ('UO', 'Sede occasionale'),
              ('SA', 'Sede amministrativa'), ('SD', 'Sede didattica accreditata')]
TIPI_OPER = [
    ('A', 'EF', 'Ente di formazione accreditato'), ('A', 'AS', 'Associazione senza scopo di lucro'),
    ('A', 'CO', 'Cooperativa sociale'), ('B', 'EF', 'Ente di formazione di impresa'),
    ('B', 'CO', 'Consorzio o cooperativa di imprese'), ('B', 'IM', 'Impresa'), ('C', 'AS', 'Associazione di categoria'),
    ('C', 'EF', 'Ente bilaterale'), ('C', 'EP', 'Ente pubblico'), ('D', 'IS', 'Istituto scolastico'),
    ('D', 'UN', 'Università'),
]
CENTRI = [(1, 1, 'Personale docente'), (1, 2, 'Tutoraggio'), (1, 3, 'Coordinamento didattico'),
          (2, 1, 'Materiali didattici'), (2, 2, 'Attrezzature e laboratori'), (3, 1, 'Spese di viaggio degli allievi'),
          (3, 2, 'Indennità di frequenza'), (4, 1, 'Direzione e amministrazione'), (4, 2, 'Spese generali')]
ISTITUTI = [(1, 'I.I.S. "Galileo Galilei"'), (2, 'I.T.I. "Enrico Fermi"'), (3, 'Istituto professionale per i servizi alberghieri'),
            (4, 'Liceo scientifico "Leonardo da Vinci"'), (5, 'I.T.C.G. "Luigi Einaudi"'),
            (6, "Istituto d'istruzione superiore \"Ettore Majorana\""), (7, 'I.P.S.I.A. "Guglielmo Marconi"'),
            (8, 'Centro provinciale per l\'istruzione degli adulti'), (9, 'Università degli studi'),
            (10, 'Istituto tecnico agrario "Cosimo Ridolfi"')]


SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'schema')


def sql_text(v):
    return "'" + str(v).replace("'", "''") + "'"


def write_course_parameters(az):
    """Activity types and daily cost parameters of the sample actions (tables delivered with the database)."""
    lines = ['-- Activity types and daily cost parameters of the sample actions of resources/tabelle.',
             '-- Written by tools/make-tables/make_tables.py.']
    types = ['Corso di qualificazione', 'Corso di specializzazione', 'Aggiornamento professionale',
             'Laboratorio professionalizzante', 'Percorso integrato']
    for i, (a, m, z, _) in enumerate(az):
        key = ', '.join(sql_text(v) for v in (a, m, z))
        for k in range(2):
            code = 1 + (i + k) % len(types)
            lines.append('INSERT INTO AzioneTipologia VALUES (%s, %s, %s);' % (key, sql_text(code), sql_text(types[code - 1])))
        end = z[-2:]
        base = 100 + (i * 5) % 60
        if end in ('01', '03', '05', '07'):
            rows = [('FF', 1, 4, base, 1, 1), ('FF', 5, 8, base + 30, 1, 1), ('EL', 1, 8, base - 40, 2, 1)]
        elif end in ('02', '04', '06', '08'):
            rows = [('LA', 1, 4, base + 10, 2, 2), ('LA', 5, 8, base + 50, 2, 2)]
        else:
            rows = []
        for tf, lo, hi, par, centro, spesa in rows:
            lines.append('INSERT INTO MassimaliParEuro VALUES (%s, %s, %d, %d, %d, %d, %d);'
                         % (key, sql_text(tf), lo, hi, par, centro, spesa))
    with open(os.path.join(SCHEMA, '04-parametri-corsi.sql'), 'w', encoding='utf-8', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    write('Asse', ASSI)
    write('Misura', MISURE)
    az = azioni()
    write('Azione', az)
    write('Percorsi', PERCORSI)
    denom = []
    for i, (a, m, z, d) in enumerate(az):
        denom.append((a, m, z, 1, d))
        if i % 3 == 0:
            denom.append((a, m, z, 2, d + ' - edizione serale'))
    write('AzioneDenomCorso', denom)
    write('AzionePercorsi', [(a, m, z, 1 + (i % 4)) for i, (a, m, z, _) in enumerate(az)])
    # The column holds a byte: the sample activities are numbered from 1.
    write('AttEcono', [(i + 1, d) for i, (_, d) in enumerate(ATTECONO)])
    write('Destin', DESTIN)
    write('Certif', CERTIF)
    ad = []
    for i, (a, m, z, _) in enumerate(az):
        for k in range(3):
            ad.append((a, m, z, DESTIN[(i + k * 4) % len(DESTIN)][0]))
    ad = sorted(set(ad))
    write('AzioneDestin', ad)

    bacini = []
    comuni = []
    quartieri = []
    province = [('000', 0, 'XX', 'SUPER-PROVINCIA'), ('888', 0, 'XX', 'SUPER-PROVINCIA')]
    conv = 1
    for pcode, sign, pname, reg, cap0, names in PROVINCE:
        province.append((pcode, reg, sign, pname))
        nb = 2 if len(names) > 12 else 1
        base = len(bacini) + 1
        for b in range(nb):
            capoluogo = names[0][0] if isinstance(names[0], tuple) else names[0]
            bacini.append((base + b, 'Bacino di %s %d' % (pname.title() if "'" not in pname else pname, b + 1),
                           pcode, capoluogo))
        used = {n[1] for n in names if isinstance(n, tuple)}
        prog = 1
        for k, n in enumerate(names):
            if isinstance(n, tuple):
                name, num = n
            else:
                while prog in used:
                    prog += 1
                name, num = n, prog
                used.add(prog)
            code = '%s%03d' % (pcode, num)
            cap = '%05d' % (cap0 + (0 if k == 0 else k * 10 % 90 + (k % 7)))
            if pcode == '058' and k == 0:
                cap = '00118'
            catastale = '%s%03d' % ('ABCDEFGHILM'[int(pcode) % 11], (int(pcode) * 7 + num) % 1000)
            comuni.append((code, name, pcode, cap, base + (k % nb), '%04d' % conv, catastale))
            conv += 1
    # The provinces of the application (the single province "888").
    write('Bacino', bacini)
    write('Comuni', comuni)
    for i in range(1, 16):
        quartieri.append(('058091', i, 'MUNICIPIO ' + ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X',
                                                        'XI', 'XII', 'XIII', 'XIV', 'XV'][i - 1]))
    for i in range(1, 10):
        quartieri.append(('015146', i, 'MUNICIPIO %d' % i))
    for i, q in enumerate(['CENTRO STORICO', 'SAN PIO X', 'PETTINO', 'COPPITO', "SANT'ELIA", 'PAGANICA']):
        quartieri.append(('066049', i + 1, q))
    write('Comuni_Quartieri', quartieri)
    write('Istituti', ISTITUTI)
    write('Regioni', REGIONI)
    write('Province', province)
    prov_app = ['000', '888']
    write('Prov_Asse', [(p, a) for p in prov_app for a, _ in ASSI])
    write('Prov_Misura', [(p, a, m) for p in prov_app for a, m, _ in MISURE])
    write('Prov_Azione', [(p, a, m, z) for p in prov_app for a, m, z, _ in az])
    loghi = [(p, '', 'Regione - Servizio formazione professionale', 'Via della Formazione 1', '00100',
              '06 1234567', 'formazione@regione.example.it') for p in prov_app]
    write('ProvinceLoghiIndir', loghi)
    write('StatiEsteri', STATI)
    write('TipoCompo', TIPI_COMPO)
    write('TipoOper', TIPI_OPER)
    massimali = []
    for i, (a, m, z, _) in enumerate(az):
        for sit, lo, hi in (('N', 0, 15), ('C', 16, 9999)):
            para = '%d,%02d' % (90 + (i * 7) % 60, (i * 25) % 100)
            centro, spesa = CENTRI[i % len(CENTRI)][:2]
            massimali.append((a, m, z, sit, para, lo, hi, centro, spesa,
                              '%d,50' % (10 + i % 5), '%d,00' % (5 + i % 3), '0', 'FF' if z[-2:] in ('01', '03', '05', '07') else 'LA',
                              'Massimale %s' % ('nuovi iscritti' if sit == 'N' else 'continuazione')))
    write('MassimaliPar', massimali)
    write('CentroCostoSpesa', CENTRI)
    write_course_parameters(az)
    with open(os.path.join(OUT, 'installa.tab'), 'wb') as f:
        f.write(b'')
    print('%d municipalities, %d actions written to %s' % (len(comuni), len(az), os.path.normpath(OUT)))


if __name__ == '__main__':
    sys.exit(main())
