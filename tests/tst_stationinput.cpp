// The station's identification input on the test plant: serial packets through a pseudo-terminal,
// keyboard-reader codes and hot keys as key events, manual entry against real logins, the
// reader's failures and its set-up dialog. Real PostgreSQL, real widgets offscreen.
#include "data/Query.h"
#include "forms/SoundFiles.h"
#include "forms/TF_VerificaSenha.h"
#include "platform/ReaderPort.h"
#include "station/input/ReaderPacketQueue.h"
#include "station/input/TF_ConfiguraLeitor.h"
#include "station/screen/EntradaIdentificacao.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/PseudoTerminal.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {
// Handed to the fixture once in initTestCase. These are the five tables that the SQL in the tests
// below writes to. The demo-day test also reads kolma_pec.carcaca_pesagem but does not change it,
// so that table is not listed.
const QStringList kTabelas{QStringLiteral("kolma_pec.registro_abate"), QStringLiteral("kolma_pec.parametros"),
                           QStringLiteral("kolma_pcp.parametro_balanca"),
                           QStringLiteral("kolma_rh.funcionario"), QStringLiteral("kolma_pec.especie_gado")};

// Types text into whatever control has the focus, one key at a time, as a keyboard reader does.
void teclar(TF_ClassificacaoFinal* form, const QString& texto)
{
    // The focus is looked up again for each character, because one key may move it: a digit typed
    // in another control jumps to the badge field, and "XF6\rXF3\r" changes the focus twice in one
    // string. Caching the control before the loop would send the remaining keys to the wrong
    // place.
    for (const QChar c : texto) {
        QWidget* alvo = form->focusWidget() ? form->focusWidget() : form;
        // A carriage return ends a reader code, so it goes out as the Return key rather than as a
        // character. The rest is converted to Latin-1, so texts passed here must stay within that
        // set.
        if (c == QLatin1Char('\r'))
            QTest::keyClick(alvo, Qt::Key_Return);
        else
            QTest::keyClick(alvo, c.toLatin1());
    }
}

// Sends one key to the focused control, or to the form itself when nothing has the focus. If the
// key opens a modal dialog, the call comes back after the ModalWatcher handler has closed it, so
// the tests can check results on the next line.
void tecla(TF_ClassificacaoFinal* form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, key, mods);
}

// Gives an empty name when nothing has the focus, so a comparison with an expected control fails
// with a readable message instead of dereferencing null.
QString focoDe(TF_ClassificacaoFinal* form)
{
    return form->focusWidget() ? form->focusWidget()->objectName() : QString();
}
} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test with _data added supplies
// its rows. A typical test changes parameters in the plant, makes a ModalWatcher, opens the screen
// through tela or telaComLeitor, then feeds it packets or keys and compares form state, dialogs
// and database rows. The watcher and the terminal mostly come before the form, so they catch
// start-up dialogs and outlive the form's open port.
class TestStationInput : public QObject {
    Q_OBJECT

    StationFixture fixture;

    // The serial reader's port names map to these devices; the labels of an automatic save go to
    // files.
    void mapearPortas(const QMap<QString, QString>& portas) { fixture.writeSettings(portas); }

    // The screen with the serial reader the settings map.
    std::unique_ptr<TF_ClassificacaoFinal> tela(int empresa, const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        // The fake reader is switched off so that the screen opens a real port, taken from the
        // mapped settings or from the workstation's row. A port that cannot be opened shows up as
        // a start-up dialog, so a caller that expects one needs its watcher in place before this
        // call.
        auto form = fixture.openStation(
            {.company = empresa, .workstation = estacaoTrabalho, .fakeReader = false, .waitForF9 = false});
        // Keyboard shortcuts work in the active window, so the form is activated before a test
        // sends it keys.
        form->activateWindow();
        return form;
    }

    // A station of company 1 whose serial reader is the pseudo-terminal, automatic mode off.
    std::unique_ptr<TF_ClassificacaoFinal> telaComLeitor(PseudoTerminal& terminal, int empresa = 1)
    {
        // The mapping has to be written before the form is built, because the port is opened while
        // the screen starts. The check a few lines below relies on that.
        mapearPortas({{QStringLiteral("COM1"), terminal.slave()}});
        auto form = tela(empresa);
        // QVERIFY ends in a bare return, which does not compile in a function that returns a
        // value. qFatal aborts the whole run instead, since a test of serial packets means nothing
        // without the port.
        if (!form->ComPortLeitor().isOpen())
            qFatal("the reader port did not open");
        // The screen starts in automatic mode, where a label that finds its record is saved at
        // once. Switching it off leaves the record in hand for the test to inspect.
        form->CheckBoxEtiqueta->setChecked(false);
        return form;
    }

    // Sends a packet and waits until the station has handled it.
    static bool enviar(TF_ClassificacaoFinal* form, PseudoTerminal& terminal, const QByteArray& pacote)
    {
        // Counts handled packets against the carriage returns sent, one per packet: "0110...A\r"
        // waits for one signal, "a\rb\r" for two. Text without a carriage return expects none and
        // returns at once. The result is false when sending fails or when 10 seconds pass first.
        int processados = 0;
        // The connection is made before sending, so that a packet handled quickly is not missed.
        const QMetaObject::Connection c = QObject::connect(
            &form->entrada(), &EntradaIdentificacao::pacoteProcessado, [&processados] { ++processados; });
        const int esperados = int(pacote.count('\r'));
        const bool ok =
            terminal.send(pacote) && QTest::qWaitFor([&] { return processados >= esperados; }, 10000);
        // The lambda holds a reference to the local counter and the connection has no receiver
        // object to end it. Without this disconnect, a later packet would write to a variable that
        // no longer exists.
        QObject::disconnect(c);
        return ok;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(fixture.initTestCase(kTabelas)); }
    void init()
    {
        // After the fixture's own set-up the port map is emptied, so COM1 leads nowhere unless a
        // test maps it. A test that calls tela(1) directly therefore gets the missing-port message
        // at start-up, unless it first sets tipo_leitor to 'L' (keyboard reader) or names a device
        // in the workstation's row.
        fixture.init();
        mapearPortas({});
    }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase() { fixture.cleanupTestCase(); }

    // --- Serial packets ------------------------------------------------------------------------

    void serialPackets_data()
    {
        // Each row sends one packet to a fresh screen in non-automatic mode. A full label is four
        // badge digits, eight date digits and an optional half letter; without the letter the half
        // is "AB", meaning both.
        QTest::addColumn<QString>("pacote");
        QTest::addColumn<QString>("registro"); // CRACHA of the record in hand, empty for none
        QTest::addColumn<QString>("banda");
        QTest::addColumn<QString>("cracha");   // the badge field afterwards
        QTest::addColumn<QString>("mensagem"); // the dialog shown, empty for none
        QTest::addColumn<QString>("foco");

        // Rebuilds the date as the message prints it: the eight digits 05032024 split into "05",
        // "03" and "2024" and become 05/03/2024.
        const QString dataOntem = fixture.yesterday().left(2) + QLatin1Char('/') +
                                  fixture.yesterday().mid(2, 2) + QLatin1Char('/') +
                                  fixture.yesterday().mid(4);
        // Badge 0110 finds the record whose CRACHA is "0110/10". The focus then moves on to the
        // species field, while refused labels leave it on the badge field.
        QTest::newRow("label of today: badge and half looked up")
            << QStringLiteral("0110") + fixture.today() + QStringLiteral("A") << QStringLiteral("0110/10")
            << QStringLiteral("A") << QStringLiteral("0110") + fixture.today() + QStringLiteral("A")
            << QString() << QStringLiteral("DBEditEspecie");
        // A refused date does not undo the reading: the text stays in the badge field and the half
        // B is already set, but no record is in hand.
        QTest::newRow("label of another day")
            << QStringLiteral("0110") + fixture.yesterday() + QStringLiteral("B") << QString()
            << QStringLiteral("B") << QStringLiteral("0110") + fixture.yesterday() + QStringLiteral("B")
            << QStringLiteral("Data da Etiqueta Inválida: ") + dataOntem << QStringLiteral("EditCracha");
        // The packet splits into badge 0110, date 32132025 and half A. Day 32 of month 13 is no
        // date, which gives a different message from a valid date that is not today's.
        QTest::newRow("label date that is no date")
            << QStringLiteral("011032132025A") << QString() << QStringLiteral("A")
            << QStringLiteral("011032132025A") << QStringLiteral("Data inválida")
            << QStringLiteral("EditCracha");
        QTest::newRow("unknown badge")
            << QStringLiteral("0999") + fixture.today() << QString() << QStringLiteral("AB")
            << QStringLiteral("0999") + fixture.today()
            << QStringLiteral("Crachá inexistente ou Já foi Lido ! ") << QStringLiteral("EditCracha");
        // Only the 9 is kept: a badge, whose label date is then no date.
        QTest::newRow("XF9 is a badge, not a command")
            << QStringLiteral("XF9") << QString() << QStringLiteral("AB") << QStringLiteral("9")
            << QStringLiteral("Data inválida") << QStringLiteral("EditCracha");
        // A command leaves the badge field empty and opens the set-up dialog, which also closes
        // and reopens the port that delivered the packet. The last checks of the test matter most
        // for this row.
        QTest::newRow("XALTC is a command: Configurar")
            << QStringLiteral("XALTC") << QString() << QStringLiteral("AB") << QString()
            << QStringLiteral("Configurar Leitor Serial") << QStringLiteral("EditCracha");
        QTest::newRow("no digits, A or B: the dispatcher, nothing matches")
            << QStringLiteral("xyz-*") << QString() << QStringLiteral("AB") << QString() << QString()
            << QStringLiteral("EditCracha");
    }
    void serialPackets()
    {
        QFETCH(QString, pacote);
        QFETCH(QString, registro);
        QFETCH(QString, banda);
        QFETCH(QString, cracha);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);

        // Locals are destroyed in reverse order, so declaring the terminal first keeps the device
        // alive until the form has closed its port. The other way round, the form would see the
        // reader being unplugged while the test ends.
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        // Start-up must have shown nothing, so that the count compared further down belongs to the
        // packet alone.
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Ativado"));
        QCOMPARE(focoDe(form.get()), QStringLiteral("EditCracha"));
        // A keyboard code in the making is dropped by any command.
        form->estacao().vCodigoBarraUSB = QStringLiteral("XF");

        QVERIFY(enviar(form.get(), terminal, pacote.toLatin1() + "\r"));
        EstacaoClassificacao& e = form->estacao();
        // Asking for a column needs a current row, so an empty string stands for having no record
        // in hand.
        QCOMPARE(e.registro.temLinha() ? e.registro.valor(QStringLiteral("CRACHA")).toString() : QString(),
                 registro);
        QCOMPARE(e.vBanda, banda);
        QCOMPARE(form->EditCracha->text(), cracha);
        QCOMPARE(watcher.count(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty())
            QVERIFY2(watcher.allText().contains(mensagem), qPrintable(watcher.allText()));
        QCOMPARE(focoDe(form.get()), foco);
        if (registro.isEmpty() && cracha.isEmpty())
            QCOMPARE(e.vCodigoBarraUSB, QString());
        // "Configurar" closed and reopened the port: it still reads.
        QVERIFY(form->ComPortLeitor().isOpen());
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Ativado"));
    }

    // Labels read while a message waits for the operator are handled, in order, as soon as it
    // closes, although the reader sends nothing more.
    void labelsReadDuringAMessage()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0 WHERE codigo_empresa = 1"));
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        const QByteArray rotulo10 =
            (QStringLiteral("0110") + fixture.today() + QStringLiteral("A")).toLatin1();
        const QByteArray rotulo11 =
            (QStringLiteral("0111") + fixture.today() + QStringLiteral("A")).toLatin1();
        QStringList mensagens;
        // The handler runs while the message is open. At the first one it sends two more labels
        // and lets the event loop run so that they arrive, then presses OK. The labels are
        // therefore waiting before the first packet is finished.
        ModalWatcher watcher([&](QWidget* dialogo) {
            mensagens << ModalWatcher::describe(dialogo).message;
            if (mensagens.size() == 1) {
                QVERIFY(terminal.send(rotulo10 + "\r" + rotulo11 + "\r"));
                QTest::qWait(300); // the bytes reach the port while the message is open
            }
            ModalWatcher::pressOk(dialogo);
        });
        auto form = telaComLeitor(terminal);
        form->CheckBoxEtiqueta->setChecked(true); // each label found is saved at once
        // Records the packets in the order the station finishes them, which shows that none was
        // lost, repeated or overtaken.
        QStringList processados;
        connect(&form->entrada(), &EntradaIdentificacao::pacoteProcessado, this,
                [&processados](const QString& pacote) { processados << pacote; });

        // Sent directly and not through enviar, which would stop waiting after this one packet.
        // Three are expected: this one and the two sent by the dialog handler.
        QVERIFY(terminal.send("011032132025A\r")); // "Data inválida" waits for the operator
        QTRY_COMPARE_WITH_TIMEOUT(processados.size(), 3, 5000);
        QCOMPARE(processados, (QStringList{QStringLiteral("011032132025A"), QString::fromLatin1(rotulo10),
                                           QString::fromLatin1(rotulo11)}));
        // The first message is the only one, so both labels that waited were accepted without a
        // complaint.
        QCOMPARE(mensagens, QStringList{QStringLiteral("Data inválida")});
        // The column classificado belongs to half A; half B has its own. Both labels were for half
        // A, so the joined ids must read "10,11" once the automatic saves are done.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT string_agg(id_registro_abate::text, ',' ORDER BY "
                                            "id_registro_abate) FROM kolma_pec.registro_abate WHERE "
                                            "id_registro_abate IN (10, 11) AND classificado = 1"))
                     .toString(),
                 QStringLiteral("10,11"));
    }

    // A label read while a dialog that no packet opened is showing waits until that dialog and
    // whatever opened it are done, then it is handled: under the notice of a typed badge, and
    // under a save started with F9 that waits, inside its transaction, at the chamber destination
    // question.
    void labelReadUnderADialogWaitsForIt_data()
    {
        QTest::addColumn<bool>("gravacao"); // else the typed badge's notice
        QTest::newRow("typed badge's notice") << false;
        QTest::newRow("F9 save at the destination question") << true;
    }
    void labelReadUnderADialogWaitsForIt()
    {
        QFETCH(bool, gravacao);
        // QString::arg replaces every occurrence of %1, so one value switches both the destination
        // check and the addressing. They are on for the F9 case, which needs the destination
        // question, and off for the typed badge.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET solicita_senha_class_final = 0, "
                                            "valida_classif_final_banda = 0, valida_destino_camara = %1, "
                                            "utiliza_end_class_final = %1 WHERE codigo_empresa = 1")
                                 .arg(gravacao ? 1 : 0));
        // Address C01-T01 holds record 5 (UE) in a chamber where record 6 A lost UE: storing
        // record 10 A there asks whether to go on.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pec.registro_abate SET id_endereco_almoxarifado = 2, "
                           "id_endereco_almoxarifado_b = 2 WHERE id_registro_abate IN (1, 2, 3, 4, 6)"));
        // Reads the state of half A from the database rather than from the form, so it shows what
        // was really stored. NULL counts as 0, not classified.
        const auto classificado = [this](int id) {
            return fixture.plant()
                .scalar(QStringLiteral("SELECT coalesce(classificado, 0) FROM kolma_pec.registro_abate "
                                       "WHERE id_registro_abate = %1")
                            .arg(id))
                .toInt();
        };
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        const QByteArray rotulo = (QStringLiteral("0111") + fixture.today() + QStringLiteral("A")).toLatin1();
        // Set once the form exists, since the watcher has to be created first. The handler
        // dereferences it, so no dialog may appear while the screen is still opening.
        TF_ClassificacaoFinal* estacao = nullptr;
        QStringList processados;
        QStringList mensagens;
        // The dash is a marker that no packet matches. If the dialog never opened, the later
        // comparison with an empty list would fail instead of passing by accident.
        QStringList processadosDurante{QStringLiteral("-")};
        QString registroDurante;
        // At the first dialog the handler sends label 0111, lets the event loop run for 300 ms and
        // then copies what the station has done so far. These copies are compared after the dialog
        // closes, as the live values will have moved on by then. A dialog with a cancel button is
        // cancelled; others get OK.
        ModalWatcher watcher([&](QWidget* dialogo) {
            const ModalWatcher::Seen visto = ModalWatcher::describe(dialogo);
            mensagens << visto.message;
            if (mensagens.size() == 1) {
                terminal.send(rotulo + "\r");
                QTest::qWait(300); // the label reaches the station while the dialog is open
                processadosDurante = processados;
                registroDurante = estacao->estacao().registro.temLinha()
                                      ? estacao->estacao().registro.valor(QStringLiteral("CRACHA")).toString()
                                      : QString();
            }
            // The destination question is declined: the save of record 10 is rolled back.
            visto.buttons.contains(QStringLiteral("&Cancelar")) ? ModalWatcher::pressCancel(dialogo)
                                                                : ModalWatcher::pressOk(dialogo);
        });
        auto form = telaComLeitor(terminal);
        estacao = form.get();
        connect(&form->entrada(), &EntradaIdentificacao::pacoteProcessado, this,
                [&processados](const QString& pacote) { processados << pacote; });
        // With automatic mode off, label 0110 leaves record 10 in hand and unsaved. Its signal is
        // cleared from the list, so that the list holds nothing but the label sent under the
        // dialog.
        if (gravacao) {
            QVERIFY(enviar(form.get(), terminal,
                           (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
            processados.clear();
            form->DBEditEnderecamento->setText(QStringLiteral("C01-T01"));
            // F9 starts the save and returns once the question has been answered, so the handler's
            // copies are ready to compare on the following lines.
            tecla(form.get(), Qt::Key_F9);
            QVERIFY2(mensagens.value(0).startsWith(QStringLiteral(
                         "Produto não atende requisitos do destino definido para esta câmara")),
                     qPrintable(mensagens.join(QLatin1Char('|'))));
            // The waiting label must not replace the record that the open save is working on.
            QCOMPARE(registroDurante, QStringLiteral("0110/10"));
        } else {
            // Each label found is saved at once.
            form->CheckBoxEtiqueta->setChecked(true);
            // F2 switches to manual entry without asking for a login, because
            // solicita_senha_class_final was set to 0 above. Badge 0999 does not exist, so Return
            // brings up the notice.
            tecla(form.get(), Qt::Key_F2);
            QVERIFY(form->CheckBoxManual->isChecked());
            teclar(form.get(), QStringLiteral("0999") + fixture.today() + QStringLiteral("\r"));
            QCOMPARE(mensagens.value(0), QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
            QCOMPARE(registroDurante, QString());
        }
        QCOMPARE(processadosDurante, QStringList());
        // Still 0 right after the dialog has closed: the waiting label is handled when control
        // gets back to the event loop, which the next line lets run.
        QCOMPARE(classificado(11), 0);
        QTRY_COMPARE_WITH_TIMEOUT(processados, QStringList{QString::fromLatin1(rotulo)}, 5000);
        // After the declined save, automatic mode is still off, so the waiting label is looked up
        // and becomes the record in hand but is not saved.
        if (gravacao) {
            QCOMPARE(form->EditCracha->text(), QString::fromLatin1(rotulo));
            QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                     QStringLiteral("0111/11"));
        }
        // In automatic mode the label found is saved, once the notice is gone.
        QCOMPARE(classificado(11), gravacao ? 0 : 1);
        // Record 10 stays unclassified in both cases: its save was rolled back in one, and its
        // label was not read in the other.
        QCOMPARE(classificado(10), 0);
        // Declining the question must also end the transaction, otherwise the next label would be
        // handled inside the abandoned save.
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // A label read while "Segunda Via" is open fills its code field and is not replayed afterwards as a
    // classification read (which, in automatic mode, would save that carcass); a command code read
    // meanwhile still waits for the station.
    void labelReadIntoTheSecondCopyDialog()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET solicita_senha_class_final = 0, "
                                            "valida_classif_final_banda = 0 WHERE codigo_empresa = 1"));
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        const QString rotulo = QStringLiteral("0111") + fixture.today() + QStringLiteral("A");
        QStringList processados;
        QStringList dialogos;
        QString campoDurante;
        QStringList processadosDurante{QStringLiteral("-")};
        int larguraTitulo = 0;
        int larguraDialogo = 0;
        // Other dialogs are just confirmed. For the second-copy dialog the handler first measures
        // its width, then reads a label into it, then sends a command code, and closes it last.
        // The order matters, because the label must be consumed while the dialog is open and the
        // command must still be waiting when it closes.
        ModalWatcher watcher([&](QWidget* dialogo) {
            dialogos << dialogo->objectName();
            if (dialogo->objectName() != QLatin1String("F_ClassificacaoFinalSegundaVia")) {
                ModalWatcher::pressOk(dialogo);
                return;
            }
            // Wide enough for the window manager to show the whole title beside its buttons.
            QFont negrito = QApplication::font();
            negrito.setBold(true);
            // The title is measured in bold, with 120 pixels on top for the window buttons: a
            // title 200 pixels wide needs a dialog of at least 320.
            larguraTitulo = QFontMetrics(negrito).horizontalAdvance(dialogo->windowTitle());
            larguraDialogo = dialogo->width();
            terminal.send(rotulo.toLatin1() + "\r");
            (void)QTest::qWaitFor([&] { return !processados.isEmpty(); }, 5000);
            // The label already counts as processed although the dialog is still open, since the
            // dialog took it. That is the difference from the command sent next, which stays in
            // the queue.
            processadosDurante = processados;
            campoDurante = dialogo->findChild<QLineEdit*>(QStringLiteral("edtCodigo"))->text();
            terminal.send("XQQ\r"); // a command code (of no action): held until the dialog closes
            QTest::qWait(300);
            dialogo->findChild<QToolButton*>(QStringLiteral("btnSair"))->click();
        });
        auto form = telaComLeitor(terminal);
        form->CheckBoxEtiqueta->setChecked(true); // a replayed label would be saved at once
        connect(&form->entrada(), &EntradaIdentificacao::pacoteProcessado, this,
                [&processados](const QString& pacote) { processados << pacote; });
        // The click returns after the handler has closed the dialog, so the copies it took are
        // ready to be compared.
        form->b_SegundaVia->click();
        QCOMPARE(dialogos.value(0), QStringLiteral("F_ClassificacaoFinalSegundaVia"));
        QCOMPARE(processadosDurante, QStringList{rotulo});
        QCOMPARE(campoDurante, rotulo);
        QVERIFY2(larguraDialogo >= larguraTitulo + 120,
                 qPrintable(QStringLiteral("%1 < %2 + 120").arg(larguraDialogo).arg(larguraTitulo)));
        // Two packets in total: the label taken by the dialog and then the command that was held.
        // A replayed label would make a third.
        QTRY_COMPARE_WITH_TIMEOUT(processados.size(), 2, 5000);
        QCOMPARE(processados.value(1), QStringLiteral("XQQ"));
        // Waits a little longer before counting again, so that a late replay would be noticed and
        // not slip in after the test.
        QTest::qWait(300);
        QCOMPARE(processados.size(), 2);
        // An empty badge field, no record in hand and record 11 still unclassified together show
        // that the label did not reach the classification screen.
        QCOMPARE(form->EditCracha->text(), QString());
        QVERIFY(!form->estacao().registro.temLinha());
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT coalesce(classificado, 0) FROM kolma_pec.registro_abate "
                                            "WHERE id_registro_abate = 11"))
                     .toInt(),
                 0);
        QVERIFY(!form->estacao().conexao().inTransaction());
    }

    // While a dialog is open at most the queue's limit of packets wait; each one beyond it is
    // refused with a sound and named in a message. Those kept are handled in order afterwards.
    void labelsBeyondTheWaitingLimitAreRefused()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        // Commands that match nothing: handled without a dialog.
        const QString letras = QStringLiteral("CDEFGHIJKLMNOPQRSTUVWYZ");
        QStringList pacotes;
        // Builds two packets more than the queue holds, each with its own pair of letters so that
        // order and refusals can be told apart. The 23 letters leave out A and B, which would make
        // a badge, and X. Packet 0 is XQCC, packet 23 is XQDC and packet 65 is XQEV.
        for (int i = 0; i < ReaderPacketQueue::kLimit + 2; ++i)
            pacotes << QStringLiteral("XQ") + letras.at(i / letras.size()) + letras.at(i % letras.size());
        QStringList processados;
        QStringList mensagens;
        QStringList processadosDurante{QStringLiteral("-")};
        bool recusaPorCima = false;
        // This handler is entered again: while the first dialog is open it sends the packets and
        // waits, and the refusal opens over it and calls the same lambda, which adds its message
        // and presses OK. The outer call then sees at least two messages and goes on.
        ModalWatcher watcher([&](QWidget* dialogo) {
            mensagens << ModalWatcher::describe(dialogo).message;
            if (mensagens.size() == 1) {
                // The refusal comes over this dialog.
                recusaPorCima =
                    terminal.send((pacotes.join(QLatin1Char('\r')) + QLatin1Char('\r')).toLatin1()) &&
                    QTest::qWaitFor([&] { return mensagens.size() >= 2; }, 5000);
                // Gives the station time to handle something too early, so that the empty list
                // checked afterwards means the packets really waited.
                QTest::qWait(100);
                processadosDurante = processados;
            }
            ModalWatcher::pressOk(dialogo);
        });
        auto form = telaComLeitor(terminal);
        connect(&form->entrada(), &EntradaIdentificacao::pacoteProcessado, this,
                [&processados](const QString& pacote) { processados << pacote; });
        // Opens a dialog that no packet caused, which makes the packets queue up. The call returns
        // once that dialog and the refusals on top of it are closed.
        form->avisoFixo(QStringLiteral("Aguardando o operador"));
        QVERIFY(recusaPorCima);
        QCOMPARE(processadosDurante, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(processados.size(), int(ReaderPacketQueue::kLimit), 10000);
        // The oldest packets are kept and the newest are refused, and the queue is emptied in the
        // order of reading.
        QCOMPARE(processados, pacotes.mid(0, ReaderPacketQueue::kLimit));
        // Leaves out the first message, which is the test's own notice, and joins the rest, so the
        // check holds whether the refusals came in one dialog or in several.
        const QString recusas = mensagens.mid(1).join(QLatin1Char('\n'));
        QVERIFY2(recusas.startsWith(QStringLiteral("Leitura recusada: há 64 leituras aguardando a estação.")),
                 qPrintable(recusas));
        for (const QString& recusado : pacotes.mid(ReaderPacketQueue::kLimit))
            QVERIFY2(recusas.contains(recusado), qPrintable(recusas));
        // The notice's sound, then one for each label refused at least.
        QVERIFY2(fixture.sounds().played.count(SoundFiles::erro()) >= 3,
                 qPrintable(fixture.sounds().played.join(QLatin1Char(','))));
        // The refused packets must not turn up later: after another wait the count is still at the
        // limit.
        QTest::qWait(200);
        QCOMPARE(processados.size(), int(ReaderPacketQueue::kLimit));
    }

    // The demo plant as a new user tries it: every label of the day that is not classified yet,
    // read in slaughter order, half A then half B, classifies its half and stores it at an address
    // (the demo addresses the chambers).
    void demoDayClassifiesEveryHalf()
    {
        // Checks the starting point of the demo data. With addressing off, the later check that
        // both halves have an address would say nothing about the station.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT utiliza_end_class_final FROM kolma_pec.parametros "
                                            "WHERE codigo_empresa = 1"))
                     .toInt(),
                 1);
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        QCOMPARE(watcher.count(), 0);
        form->CheckBoxEtiqueta->setChecked(true); // as the station starts

        QStringList rotulos; // badge + half, in reading order
        {
            // Pairs each carcass of today with A and B and keeps the halves not classified yet,
            // looking at classificado for A and classificado_banda_b for B. The braces end the
            // query before the labels are sent.
            Query pendentes(
                fixture.plant().admin(),
                QStringLiteral("SELECT substr(cracha, 1, 4) || banda FROM kolma_pec.registro_abate, "
                               "(VALUES ('A'), ('B')) b(banda) WHERE codigo_empresa = 1 AND data_abate = "
                               "CURRENT_DATE AND CASE banda WHEN 'A' THEN coalesce(classificado, 0) "
                               "ELSE coalesce(classificado_banda_b, 0) END = 0 "
                               "ORDER BY sequencia_abate, banda"));
            pendentes.exec();
            while (pendentes.next())
                rotulos << pendentes.value(0).toString();
        }
        // Guards against a nearly empty demo day, with which the test would pass without putting
        // any load on the reader.
        QVERIFY(rotulos.size() > 40);
        // The list starts with half B of 0109, so half A of that carcass is already classified.
        // This proves that the halves are filtered separately.
        QCOMPARE(rotulos.first(), QStringLiteral("0109B"));

        // At full reader speed: one packet after the other as the reader sends them, without waiting
        // for the station, both halves of a carcass within a second.
        int processados = 0;
        const QMetaObject::Connection contagem = QObject::connect(
            &form->entrada(), &EntradaIdentificacao::pacoteProcessado, [&processados] { ++processados; });
        // Puts the date back between badge and half: "0109B" is cut into "0109" and "B" and sent
        // as 0109, today's date, B.
        for (const QString& rotulo : rotulos) {
            QVERIFY(terminal.send(
                (rotulo.left(4) + fixture.today() + rotulo.mid(4) + QStringLiteral("\r")).toLatin1()));
            // The short wait runs the event loop so the station can read while labels keep coming.
            // It does not wait for a result, so packets may arrive faster than they are saved.
            QTest::qWait(1);
        }
        QVERIFY(QTest::qWaitFor([&] { return processados >= rotulos.size(); }, 30000));
        QObject::disconnect(contagem);
        // A label refused for a full queue would also show a message, so empty text here means
        // that the queue kept up as well as that the labels were accepted.
        QVERIFY2(watcher.allText().isEmpty(), qPrintable(watcher.allText()));
        // Counts the carcasses of today with at least one half unclassified. The answer comes from
        // the database, not from the number of signals, because a processed packet is not
        // necessarily a saved one.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT count(*) FROM kolma_pec.registro_abate WHERE codigo_empresa = 1 "
                         "AND data_abate = CURRENT_DATE AND (coalesce(classificado, 0) = 0 OR "
                         "coalesce(classificado_banda_b, 0) = 0)"))
                     .toInt(),
                 0);
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT count(*) FROM kolma_pec.registro_abate WHERE codigo_empresa = 1 "
                         "AND data_abate = CURRENT_DATE AND (id_endereco_almoxarifado IS NULL OR "
                         "id_endereco_almoxarifado_b IS NULL)"))
                     .toInt(),
                 0);
        // Each carcass holds the weighing the scale made for it (the demo weighs at 05:00 plus
        // one minute per slaughter sequence).
        QCOMPARE(
            fixture.plant()
                .scalar(QStringLiteral("SELECT count(*) FROM kolma_pec.registro_abate r JOIN "
                                       "kolma_pec.carcaca_pesagem p USING (id_carcaca_pesagem) WHERE "
                                       "r.codigo_empresa = 1 AND r.data_abate = CURRENT_DATE AND "
                                       "date_trunc('minute', p.data_pesagem) = r.data_abate + time '05:00' + "
                                       "r.sequencia_abate * interval '1 minute'"))
                .toInt(),
            30);
    }

    // Automatic mode: a label that finds its record is saved at once; F9 from the keyboard reader
    // (XF9) saves the record in hand.
    void automaticSaveAndReaderSave()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0 WHERE codigo_empresa = 1"));
        const auto classificado = [this](int id) {
            return fixture.plant()
                .scalar(QStringLiteral("SELECT coalesce(classificado, 0) FROM kolma_pec.registro_abate "
                                       "WHERE id_registro_abate = %1")
                            .arg(id))
                .toInt();
        };
        // Both records must start unclassified, or the ones compared below would prove nothing.
        QCOMPARE(classificado(10), 0);
        QCOMPARE(classificado(11), 0);
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        form->CheckBoxEtiqueta->setChecked(true);
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QVERIFY2(watcher.allText().isEmpty(), qPrintable(watcher.allText()));
        // Record 10 was saved by the label alone, without a key press. The next part switches
        // automatic mode off to show the contrast: label 0111 only puts record 11 in hand.
        QCOMPARE(classificado(10), 1);

        form->CheckBoxEtiqueta->setChecked(false);
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0111") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QCOMPARE(classificado(11), 0);
        // The same text means different things by source: typed by the keyboard reader, XF9 is the
        // save command, while as a serial packet it is taken as the badge "9".
        teclar(form.get(), QStringLiteral("XF9\r"));
        QVERIFY2(watcher.allText().isEmpty(), qPrintable(watcher.allText()));
        QCOMPARE(classificado(11), 1);
    }

    // Quick codes of the badge-only format fill the display fields wherever the focus is not on
    // the badge field.
    void quickCodes_data()
    {
        QTest::addColumn<QString>("pacote");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        // The first digit picks the field, 1 for species, 2 for destination and 3 for quality, and
        // the other five are the id: 100002 is species 00002, that is 2, shown as VACA.
        QTest::newRow("species 2") << QStringLiteral("100002") << QStringLiteral("DBEditEspecie")
                                   << QStringLiteral("VACA");
        QTest::newRow("destination 2") << QStringLiteral("200002") << QStringLiteral("DBEditTipificacao")
                                       << QStringLiteral("EXPORTACAO");
        QTest::newRow("quality 1") << QStringLiteral("300001") << QStringLiteral("DBEditQualidade")
                                   << QStringLiteral("PRIME");
        // The id part is "000A2", which is no number. The field must stay empty and no message may
        // appear.
        QTest::newRow("id with a letter")
            << QStringLiteral("1000A2") << QStringLiteral("DBEditEspecie") << QString();
    }
    void quickCodes()
    {
        QFETCH(QString, pacote);
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pec.parametros SET metodo_identifica_animal_abate = 'C' "
                           "WHERE codigo_empresa = 1"));
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        // Quick codes apply while the focus is away from the badge field, so F6 moves it to the
        // destination list first. In the badge field the same digits would be read as a badge.
        tecla(form.get(), Qt::Key_F6); // the focus leaves the badge field
        QCOMPARE(focoDe(form.get()), QStringLiteral("DBLookupComboBox2"));
        QVERIFY(enviar(form.get(), terminal, pacote.toLatin1() + "\r"));
        QCOMPARE(form->findChild<QLineEdit*>(campo)->text(), texto);
        QCOMPARE(watcher.count(), 0);
        // The code must not have been looked up as a badge as well, so no record query was opened.
        QVERIFY(!form->estacao().registro.aberto());
    }

    // --- Keyboard reader and hot keys ----------------------------------------------------------

    void keyboardCodes_data()
    {
        // Each string is typed key by key and ends with a Return, which completes the code. A
        // string may hold several codes, as in "XF6\rXF3\r".
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("foco");
        QTest::addColumn<QString>("resultado"); // what the focused control shows
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("XF5 then 12 in automatic mode: first species id starting with 12")
            << 2 << QStringLiteral("XF512\r") << QStringLiteral("DBLookupComboBox1")
            << QStringLiteral("ZZ DOZE") << QString();
        QTest::newRow("XF12-AB: both halves")
            << 1 << QStringLiteral("XF12-AB\r") << QStringLiteral("cmbBandaOcorrencia")
            << QStringLiteral("AB") << QString();
        // Covers two things at once: the code is accepted in lower case, and a half that is
        // neither A, B nor AB falls back to A.
        QTest::newRow("XF12-Z: half A")
            << 1 << QStringLiteral("xf12-Z\r") << QStringLiteral("cmbBandaOcorrencia") << QStringLiteral("A")
            << QString();
        // The digits after the function key select an entry: "XF62" is F6 followed by id 2, the
        // destination EXPORTACAO.
        QTest::newRow("XF6 then 2: destination 2")
            << 1 << QStringLiteral("XF62\r") << QStringLiteral("DBLookupComboBox2")
            << QStringLiteral("EXPORTACAO") << QString();
        QTest::newRow("unknown occurrence code")
            << 1 << QStringLiteral("XALT+F12-ZZZ\r") << QStringLiteral("cmbOcorrencia") << QString()
            << QStringLiteral("Atenção! Código Ocorrência não localizado. Por vafor verifique.");
        QTest::newRow("XF3 back to the badge field")
            << 1 << QStringLiteral("XF6\rXF3\r") << QStringLiteral("EditCracha") << QString() << QString();
    }
    void keyboardCodes()
    {
        QFETCH(int, empresa);
        QFETCH(QString, teclas);
        QFETCH(QString, foco);
        QFETCH(QString, resultado);
        QFETCH(QString, mensagem);
        // 312 contains 12 but does not start with it.
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pec.especie_gado (id_especie_gado, descricao, id_genero, sexo, "
                           "ativo) SELECT 312, 'AA TREZENTOS', id_genero, 'M', 1 FROM kolma_pec.especie_gado "
                           "WHERE id_especie_gado = 1 UNION ALL SELECT 12, 'ZZ DOZE', id_genero, 'M', 1 "
                           "FROM kolma_pec.especie_gado WHERE id_especie_gado = 1"));
        // There is no company in the condition, so the row of ESTACAO01 is changed for whichever
        // company has one. The rows here use companies 1 and 2. With a keyboard reader no serial
        // port is opened, which keeps start-up free of messages.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' "
                                            "WHERE estacao = 'ESTACAO01'"));
        ModalWatcher watcher;
        auto form = tela(empresa);
        // Automatic mode is on after start-up, and the "XF512" row depends on it.
        QVERIFY(form->CheckBoxEtiqueta->isChecked());
        teclar(form.get(), teclas);
        QCOMPARE(focoDe(form.get()), foco);
        QWidget* alvo = form->focusWidget();
        // The badge field is not a combo box, so the row that returns to it skips this part. An
        // empty expected text leaves the selection unchecked, as for the unknown occurrence code.
        if (auto* combo = qobject_cast<QComboBox*>(alvo)) {
            QVERIFY(combo->isVisible());
            if (!resultado.isEmpty())
                QCOMPARE(combo->currentText(), resultado);
        }
        // The characters of a code are collected in this string instead of in the focused control.
        // It must be empty again after the Return, or the next code would be added to the old one.
        QCOMPARE(form->estacao().vCodigoBarraUSB, QString());
        QCOMPARE(form->EditCracha->text(), QString()); // nothing of the code reached the field
        // The selector and the station's own half have to agree, since the occurrence commands use
        // the chosen half.
        if (foco == QStringLiteral("cmbBandaOcorrencia"))
            QCOMPARE(form->estacao().banda, resultado);
        QCOMPARE(watcher.count(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty())
            QCOMPARE(watcher.last().message, mensagem);
    }

    // The reader's occurrence codes: add by code for the chosen half, deletion mode on and off, and
    // an add in deletion mode that removes.
    void occurrenceCommands()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' "
                                            "WHERE estacao = 'ESTACAO01'"));
        ModalWatcher watcher;
        auto form = tela(1);
        // A reference into the form, so it shows the current list after each command without being
        // fetched again. It is valid as long as the form exists.
        const OcorrenciasPendentes& pendentes = form->gravacao().ocorrencias;
        // The first code chooses half B and the second adds occurrence HEM for it, so the half
        // must be chosen before the add.
        teclar(form.get(), QStringLiteral("XF12-B\rXALT+F12-HEM\r"));
        QCOMPARE(pendentes.linhas().size(), 1);
        QCOMPARE(pendentes.linhas().first().codigo, QStringLiteral("HEM"));
        QCOMPARE(pendentes.linhas().first().banda, QStringLiteral("B"));

        // Deletion mode disables the add button, while the reader's add code goes on working and
        // removes instead.
        teclar(form.get(), QStringLiteral("XF12-EX\r"));
        QVERIFY(pendentes.modoExclusao());
        QVERIFY(!form->btnAdicionarOcorrencia->isEnabled());
        // Leaves deletion mode without removing anything: the HEM line is still there for the next
        // step to delete.
        teclar(form.get(), QStringLiteral("XF12-C-EX\r"));
        QVERIFY(!pendentes.modoExclusao());

        // The add code removes the matching line and then ends deletion mode by itself, so one
        // "XF12-EX" covers one removal.
        teclar(form.get(), QStringLiteral("XF12-EX\rXALT+F12-HEM\r"));
        QVERIFY(pendentes.linhas().isEmpty());
        QVERIFY(!pendentes.modoExclusao());
        QCOMPARE(watcher.count(), 0);
    }

    void hotKeys_data()
    {
        // A key and its modifiers are packed into one integer, such as Key_F12 combined with Alt,
        // so that one list can describe a whole sequence of presses.
        QTest::addColumn<QList<int>>("teclas");
        QTest::addColumn<bool>("automatico");
        QTest::addColumn<QString>("foco");
        // Lookup lists showing afterwards; start-up shows the address list of the last classification.
        QTest::addColumn<QStringList>("listas");

        const int alt = int(Qt::AltModifier);
        QTest::newRow("F6 shows the destination list")
            << QList<int>{Qt::Key_F6} << true << QStringLiteral("DBLookupComboBox2")
            << QStringList{QStringLiteral("DBLookupComboBox2")};
        // This row and the next press the same keys. With automatic mode off, the second F6 closes
        // the list and returns to the text field; with it on, the list stays open and keeps the
        // focus.
        QTest::newRow("F6 twice, automatic mode off: back to the field")
            << QList<int>{Qt::Key_F6, Qt::Key_F6} << false << QStringLiteral("DBEditTipificacao")
            << QStringList();
        QTest::newRow("F6 twice, automatic mode on: the list stays")
            << QList<int>{Qt::Key_F6, Qt::Key_F6} << true << QStringLiteral("DBLookupComboBox2")
            << QStringList{QStringLiteral("DBLookupComboBox2")};
        QTest::newRow("F7 after F6 hides the other list")
            << QList<int>{Qt::Key_F6, Qt::Key_F7} << true << QStringLiteral("DBLookupComboBox4")
            << QStringList{QStringLiteral("DBLookupComboBox4")};
        QTest::newRow("F8 twice, automatic mode off") << QList<int>{Qt::Key_F8, Qt::Key_F8} << false
                                                      << QStringLiteral("DBEditQualidade") << QStringList();
        QTest::newRow("F10 age bands") << QList<int>{Qt::Key_F10} << true << QStringLiteral("cmbIdade")
                                       << QStringList{QStringLiteral("cmbIdade")};
        // The gender is not chosen at company 1's station.
        QTest::newRow("F5 without gender choice")
            << QList<int>{Qt::Key_F5} << true << QStringLiteral("EditCracha")
            << QStringList{QStringLiteral("DBLookupComboBox5")};
        QTest::newRow("F12 half selector")
            << QList<int>{Qt::Key_F12} << true << QStringLiteral("cmbBandaOcorrencia")
            << QStringList{QStringLiteral("DBLookupComboBox5")};
        QTest::newRow("Alt+F12 occurrence selector")
            << QList<int>{Qt::Key_F12 | alt} << true << QStringLiteral("cmbOcorrencia")
            << QStringList{QStringLiteral("DBLookupComboBox5")};
        // F3 moves the focus back but does not hide the list that F7 opened.
        QTest::newRow("F3 back to the badge field")
            << QList<int>{Qt::Key_F7, Qt::Key_F3} << true << QStringLiteral("EditCracha")
            << QStringList{QStringLiteral("DBLookupComboBox4")};
        QTest::newRow("a digit typed elsewhere moves to the badge field")
            << QList<int>{Qt::Key_F6, Qt::Key_1} << true << QStringLiteral("EditCracha")
            << QStringList{QStringLiteral("DBLookupComboBox2")};
    }
    void hotKeys()
    {
        QFETCH(QList<int>, teclas);
        QFETCH(bool, automatico);
        QFETCH(QString, foco);
        QFETCH(QStringList, listas);
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' "
                                            "WHERE estacao = 'ESTACAO01'"));
        // Addressing has to be on, because the address list shown at start-up is part of what
        // several rows expect.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1 "
                                            "WHERE codigo_empresa = 1"));
        ModalWatcher watcher;
        auto form = tela(1);
        form->CheckBoxEtiqueta->setChecked(automatico);
        // Splits the packed integer again: the bits inside the mask are the modifiers and the rest
        // is the key, so Alt+F12 gives Key_F12 and AltModifier.
        const int mascara = int(Qt::KeyboardModifierMask);
        for (int t : teclas)
            tecla(form.get(), Qt::Key(t & ~mascara), Qt::KeyboardModifiers(t & mascara));
        QCOMPARE(focoDe(form.get()), foco);
        QStringList mostradas;
        // The lists are collected in this fixed order, and an expected value with more than one
        // name would have to follow it.
        for (QComboBox* c : {form->DBLookupComboBox1, form->DBLookupComboBox2, form->DBLookupComboBox3,
                             form->DBLookupComboBox4, form->cmbIdade, form->DBLookupComboBox5}) {
            if (c->isVisible())
                mostradas << c->objectName();
        }
        QCOMPARE(mostradas, listas);
        QCOMPARE(watcher.count(), 0);
    }

    // Alt and the underlined letter of "Configurar"; the port is reopened after the dialog.
    void configurarByAltKey()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        // Alt shortcuts reach the button in an active window, so the key has to wait for the
        // activation that tela asked for.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        tecla(form.get(), Qt::Key_C, Qt::AltModifier);
        // A button's shortcut clicks it through a short animation.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 5000);
        QCOMPARE(watcher.last().title, QStringLiteral("Configurar Leitor Serial"));
        QVERIFY(form->ComPortLeitor().isOpen());
        // An open port alone does not prove that it is being read, so a real label is sent after
        // the dialog has closed and reopened it.
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                 QStringLiteral("0110/10"));
    }

    // The focus timer brings a minimised station back, except while a dialog is open over it.
    void focusTimerKeepsTheStationInFront()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' "
                                            "WHERE estacao = 'ESTACAO01'"));
        TF_ClassificacaoFinal* estacao = nullptr;
        bool minimizadaDurante = false;
        // The timer's slot is called directly, once while the dialog is open and once after it, so
        // the test does not depend on the interval. The result is copied, since the check runs
        // after the dialog is gone.
        ModalWatcher watcher([&](QWidget* dialogo) {
            estacao->entrada().TimerFocoAutomaticoTimer();
            minimizadaDurante = estacao->isMinimized();
            ModalWatcher::pressOk(dialogo);
        });
        auto form = tela(1);
        estacao = form.get();
        QCOMPARE(watcher.count(), 0);
        // The station is minimised before the dialog opens, so that the first call has something
        // it could wrongly restore.
        form->showMinimized();
        QVERIFY(form->isMinimized());
        form->avisoFixo(QStringLiteral("teste"));
        QCOMPARE(watcher.count(), 1);
        QVERIFY(minimizadaDurante);
        // Restoring the window calls raise(), and the offscreen platform warns about it. Qt Test
        // fails a test whose announced message does not come, so the message is announced for that
        // platform alone.
        if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
            QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        form->entrada().TimerFocoAutomaticoTimer();
        QVERIFY(!form->isMinimized());
    }

    void automaticModeKey()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET tipo_leitor = 'L' "
                                            "WHERE estacao = 'ESTACAO01'"));
        ModalWatcher watcher;
        auto form = tela(1);
        QVERIFY(form->CheckBoxEtiqueta->isChecked());
        // F4 toggles: the key switches automatic mode off, and the reader's XF4 switches it on
        // again through the same command.
        tecla(form.get(), Qt::Key_F4);
        QVERIFY(!form->CheckBoxEtiqueta->isChecked());
        teclar(form.get(), QStringLiteral("XF4\r"));
        QVERIFY(form->CheckBoxEtiqueta->isChecked());
        QCOMPARE(watcher.count(), 0);

        // With the gender confirmed here, switching reminds the operator.
        form.reset();
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET confirmar_genero_clas_final = 1 "
                                            "WHERE codigo_empresa = 1"));
        // A second screen is opened to work with the changed parameter. The first was destroyed
        // beforehand, because a plain assignment would build the new screen while the old one
        // still existed.
        form = tela(1);
        tecla(form.get(), Qt::Key_F4);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, EntradaIdentificacao::mensagemConfirmarGenero());
    }

    void slaughterDateKey_data()
    {
        // The columns are the key, its modifiers, the text given to the input dialog, whether it
        // is accepted, and the date expected afterwards. An invalid QDate means that the date must
        // stay as it was.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<QDate>("data"); // null: unchanged

        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("valid date") << int(Qt::Key_D) << ctrlShift << QStringLiteral("01/02/2024") << true
                                    << QDate(2024, 2, 1);
        QTest::newRow("keypad 4") << int(Qt::Key_4) << int(ctrlShift | Qt::KeypadModifier)
                                  << QStringLiteral("29/02/2024") << true << QDate(2024, 2, 29);
        // Both parts of the short form are completed: 1/2/24 becomes 1 February 2024, day before
        // month and in this century.
        QTest::newRow("short form of the date")
            << int(Qt::Key_D) << ctrlShift << QStringLiteral("1/2/24") << true << QDate(2024, 2, 1);
        // Accepting an empty answer leaves the date alone, just like cancelling. This differs from
        // the last row, where text that is no date (31 February) replaces the date with the
        // server's.
        QTest::newRow("empty answer") << int(Qt::Key_D) << ctrlShift << QString() << true << QDate();
        QTest::newRow("cancelled") << int(Qt::Key_D) << ctrlShift << QStringLiteral("01/02/2024") << false
                                   << QDate();
        QTest::newRow("no date: the server's")
            << int(Qt::Key_D) << ctrlShift << QStringLiteral("31/02/2024") << true << QDate::currentDate();
    }
    void slaughterDateKey()
    {
        // This local name hides the helper function of the same name, which is why the call below
        // is written with a leading ::.
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(QString, resposta);
        QFETCH(bool, aceita);
        QFETCH(QDate, data);
        std::unique_ptr<TF_ClassificacaoFinal> form;
        {
            // This watcher lives in its own block, so the start-up message about the port is dealt
            // with here and is not counted by the watcher for the date dialog.
            ModalWatcher abertura; // the missing reader port
            form = tela(1);
        }
        // Start from another day, so that falling back to the server's date shows.
        form->estacao().setDataAbate(QDate(2020, 1, 1));
        QString titulo;
        QString rotulo;
        // Fills in the answer and closes the dialog either way. In the cancelled row the text is a
        // valid date, so the unchanged result is due to the cancelling and not to the text.
        ModalWatcher watcher([&](QWidget* dialogo) {
            auto* caixa = qobject_cast<QInputDialog*>(dialogo);
            QVERIFY(caixa);
            titulo = caixa->windowTitle();
            rotulo = caixa->labelText();
            caixa->setTextValue(resposta);
            if (aceita)
                caixa->accept();
            else
                caixa->reject();
        });
        ::tecla(form.get(), Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(titulo, QStringLiteral("Alteração Data Abate"));
        QCOMPARE(rotulo, QStringLiteral("Data Abate:"));
        // Today's date in the data row serves as a marker for the server's date. In that case the
        // expected value is read from the database, as the two clocks may differ; otherwise it is
        // the row's date or the starting one.
        const QDate esperada = data.isValid() ? data : QDate(2020, 1, 1);
        if (data == QDate::currentDate())
            QCOMPARE(form->estacao().dataAbate(),
                     fixture.plant().scalar(QStringLiteral("SELECT CURRENT_DATE")).toDate());
        else
            QCOMPARE(form->estacao().dataAbate(), esperada);
        // The date control on the screen has to follow the station's date in every row, including
        // those where it did not change.
        QCOMPARE(form->cxDateEditDataAbate->date(), form->estacao().dataAbate());
    }

    // --- Badge field -----------------------------------------------------------------------------

    void keyboardReaderBadgeField()
    {
        // DIF01 has a keyboard-type reader "L".
        ModalWatcher watcher;
        auto form = tela(1, "DIF01");
        // With a keyboard reader the badge arrives as keys, so the field is writable from the
        // start. With the serial reader it is read-only until manual entry is switched on.
        QVERIFY(!form->EditCracha->isReadOnly());
        QCOMPARE(focoDe(form.get()), QStringLiteral("EditCracha"));
        // One hour is far longer than the test, so the timer cannot empty the field between two
        // checks. The tick is then called by hand.
        form->TimerLeitorUSB->setInterval(3600 * 1000); // ticks are driven by the test
        QApplication::clipboard()->setText(QStringLiteral("0110") + fixture.today());
        // Pasting a badge would get round the reader, so Ctrl+V must leave the field empty, and
        // the clipboard is cleared too.
        tecla(form.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->EditCracha->text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QString());

        // Only digits, A and B reach the field.
        teclar(form.get(), QStringLiteral("12#a.B"));
        // The # and the dot are dropped and the small a is turned into a capital, so "12#a.B"
        // leaves "12AB".
        QCOMPARE(form->EditCracha->text(), QStringLiteral("12AB"));
        QVERIFY(form->TimerLeitorUSB->isActive());
        // Typing started the timer. Its tick throws away a badge that was not finished with Return
        // and stops the timer until the next key.
        form->entrada().TimerLeitorUSBTimer();
        QCOMPARE(form->EditCracha->text(), QString());
        QVERIFY(!form->TimerLeitorUSB->isActive());
        QCOMPARE(watcher.count(), 0);
    }

    // Manual entry: an 11-character typed badge gets a leading zero.
    void typedBadgeOfElevenCharacters()
    {
        // Without this, F2 would ask for a login first, which manualEntryPermission covers.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET solicita_senha_class_final = 0 "
                                            "WHERE codigo_empresa = 1"));
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        QVERIFY(form->EditCracha->isReadOnly());
        tecla(form.get(), Qt::Key_F2);
        QVERIFY(form->CheckBoxManual->isChecked());
        QVERIFY(!form->EditCracha->isReadOnly());
        QCOMPARE(focoDe(form.get()), QStringLiteral("EditCracha"));
        // "110" and the eight date digits are 11 characters. Return puts a zero in front, giving
        // badge 0110 with the date, and the lookup then finds record 0110/10.
        teclar(form.get(), QStringLiteral("110") + fixture.today() + QStringLiteral("\r"));
        QCOMPARE(form->EditCracha->text(), QStringLiteral("0110") + fixture.today());
        QVERIFY(form->estacao().registro.temLinha());
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                 QStringLiteral("0110/10"));
        QCOMPARE(watcher.count(), 0);
        // A second F2 ends manual entry and makes the field read-only again, leaving input to the
        // serial reader.
        tecla(form.get(), Qt::Key_F2);
        QVERIFY(!form->CheckBoxManual->isChecked());
        QVERIFY(form->EditCracha->isReadOnly());
    }

    void manualEntryPermission_data()
    {
        // A correct login is not enough: the employee row must also allow typing badges. A login
        // without an employee row gets the same refusal as one whose row forbids it.
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<bool>("senhaCerta");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("may type badges") << QStringLiteral("digita_sim") << true << true << QString();
        QTest::newRow("may not type badges")
            << QStringLiteral("digita_nao") << true << false << EntradaIdentificacao::mensagemSemPermissao();
        QTest::newRow("no employee row") << QStringLiteral("sem_funcionario") << true << false
                                         << EntradaIdentificacao::mensagemSemPermissao();
        QTest::newRow("wrong password") << QStringLiteral("digita_sim") << false << false
                                        << QStringLiteral("Senha e usuário não combinam !");
    }
    void manualEntryPermission()
    {
        QFETCH(QString, usuario);
        QFETCH(bool, senhaCerta);
        QFETCH(bool, manual);
        QFETCH(QString, mensagem);
        // Static, because the logins are created once and used by all rows of this test. A new
        // password per row would no longer match the logins already created.
        static const QString senha = TestPlant::randomPassword();
        static bool criados = false;
        if (!criados) {
            for (const QString& nome : {QStringLiteral("digita_sim"), QStringLiteral("digita_nao"),
                                        QStringLiteral("sem_funcionario")})
                fixture.plant().createOperator(nome, senha);
            criados = true;
        }
        // USERNAME is matched without regard to case.
        fixture.plant().exec(QStringLiteral(
            "INSERT INTO kolma_rh.funcionario (id_funcionario, nome, username, codigo_empresa, "
            "permite_digit_manual_cracha) VALUES (101, 'SIM', 'Digita_Sim', 1, 1), "
            "(102, 'NAO', 'DIGITA_NAO', 1, 0)"));
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        auto form = telaComLeitor(terminal);

        QStringList mensagens;
        // The lambda tells the two kinds of dialog apart by type. After a wrong password the
        // message opens while the click on OK is still running, so the handler is entered a second
        // time and adds it to the list. The login stays open and is then cancelled.
        ModalWatcher watcher([&](QWidget* dialogo) {
            if (auto* login = qobject_cast<TF_VerificaSenha*>(dialogo)) {
                login->Usuario->setText(usuario.toUpper());
                login->Senha->setText(senhaCerta ? senha : senha + QStringLiteral("x"));
                login->B_Ok->click();
                // Still visible means that the login was refused. Without the cancel, the dialog
                // would wait for ever and F2 would not return.
                if (login->isVisible())
                    login->B_Cancelar->click();
                return;
            }
            mensagens << ModalWatcher::describe(dialogo).message;
            ModalWatcher::pressOk(dialogo);
        });
        tecla(form.get(), Qt::Key_F2);
        QCOMPARE(form->CheckBoxManual->isChecked(), manual);
        // The check box and the field change together: the badge can be typed exactly when manual
        // entry was granted.
        QCOMPARE(form->EditCracha->isReadOnly(), !manual);
        QCOMPARE(mensagens.size(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty())
            QCOMPARE(mensagens.first().trimmed(), mensagem.trimmed());
        QCOMPARE(focoDe(form.get()), QStringLiteral("EditCracha"));
    }

    // --- Reader failures and set-up ------------------------------------------------------------

    void unpluggedReaderAndConfigurar()
    {
        // Held by pointer so that the test can destroy it in the middle, which closes the device
        // under the open port as pulling out the reader would.
        auto terminal = std::make_unique<PseudoTerminal>();
        QVERIFY(terminal->isValid());
        auto form = telaComLeitor(*terminal);

        QStringList mensagens;
        QString outro;
        // Handles both dialogs of this test. The set-up dialog gets the device path in outro,
        // which is filled in just before the button is clicked; other dialogs are noted and
        // confirmed.
        ModalWatcher watcher([&](QWidget* dialogo) {
            if (auto* configura = qobject_cast<TF_ConfiguraLeitor*>(dialogo)) {
                configura->cmbPorta->setCurrentText(outro);
                configura->btnOk->click();
                return;
            }
            mensagens << ModalWatcher::describe(dialogo).message;
            ModalWatcher::pressOk(dialogo);
        });
        terminal.reset(); // unplugged
        // The loss is noticed without any packet being sent. By the time the message shows, the
        // port must be closed and the indicator must say that the reader is off.
        QTRY_VERIFY_WITH_TIMEOUT(!mensagens.isEmpty(), 10000);
        QVERIFY(!form->ComPortLeitor().isOpen());
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Desativado"));
        QVERIFY2(mensagens.first().contains(QStringLiteral("Configurar")), qPrintable(mensagens.first()));

        // "Configurar" on another device, given by its path.
        PseudoTerminal novo;
        QVERIFY(novo.isValid());
        outro = novo.slave();
        QVERIFY(form->B_Porta->isEnabled());
        form->B_Porta->click();
        QVERIFY(form->ComPortLeitor().isOpen());
        // The path of the new device is used as it is, although the settings file still maps COM1
        // to the device that is gone.
        QCOMPARE(form->ComPortLeitor().settings().port, novo.slave());
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Ativado"));
        QVERIFY(enviar(form.get(), novo,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                 QStringLiteral("0110/10"));
        // The single message is the one about the lost reader, so choosing the new device and
        // reading from it raised no other.
        QCOMPARE(mensagens.size(), 1);
    }

    // The workstation's row may name the device itself; the path keeps its letter case.
    void devicePathInWorkstationRow()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        // The device path goes straight into the row, while init has left the port map empty. The
        // port can therefore open only if the station accepts a path in place of a COM name.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET porta_leitor = :p "
                                            "WHERE estacao = 'ESTACAO01' AND codigo_empresa = 1"),
                             {{QStringLiteral("p"), terminal.slave()}});
        ModalWatcher watcher;
        auto form = tela(1);
        QCOMPARE(watcher.count(), 0);
        QVERIFY(form->ComPortLeitor().isOpen());
        QCOMPARE(form->ComPortLeitor().settings().port, terminal.slave());
        form->CheckBoxEtiqueta->setChecked(false);
        // Half B of the same carcass finds the same record as half A does; the half shows up in
        // vBanda alone.
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("B\r")).toLatin1()));
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                 QStringLiteral("0110/10"));
        QCOMPARE(form->estacao().vBanda, QStringLiteral("B"));
    }

    // A workstation without its row reads with the serial reader's last settings (PORT.INI).
    void unregisteredWorkstationReadsWithPortIni()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        {
            QDir().mkpath(fixture.filePath(QStringLiteral("kolma/VORPELIN")));
            // The QSettings object ends with the block and writes its file then, so PORT.INI is
            // complete before the station starts. The folder is created first.
            QSettings ini(fixture.filePath(QStringLiteral("kolma/VORPELIN/PORT.INI")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("ComPortLeitor/Port"), terminal.slave());
            ini.setValue(QStringLiteral("ComPortLeitor/BaudRate"), QStringLiteral("19200"));
        }
        ModalWatcher watcher;
        auto form = tela(1, "SEMCADASTRO");
        // The missing row is reported once, and start-up then carries on with the port from the
        // file.
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("Estação de trabalho não cadastrada. SEMCADASTRO"));
        QVERIFY(form->ComPortLeitor().isOpen());
        QCOMPARE(form->ComPortLeitor().settings().port, terminal.slave());
        // The rate was given as text in the file and has to arrive as the number 19200, which
        // shows that the other port settings are read as well as the name.
        QCOMPARE(form->ComPortLeitor().settings().baudRate, 19200);
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Ativado"));
        // The reader's entry mode, with "Configurar" at hand.
        QVERIFY(form->EditCracha->isReadOnly());
        QVERIFY(form->B_Porta->isEnabled());
        form->CheckBoxEtiqueta->setChecked(false);
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QCOMPARE(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                 QStringLiteral("0110/10"));
        QCOMPARE(watcher.count(), 1);
    }

    void missingReaderPort()
    {
        // COM1 maps to nothing here.
        QString caixa;
        // Joins title and text with a bar, so that one comparison covers both.
        ModalWatcher watcher([&](QWidget* dialogo) {
            caixa = ModalWatcher::describe(dialogo).title + QLatin1Char('|') +
                    ModalWatcher::describe(dialogo).message;
            ModalWatcher::pressOk(dialogo);
        });
        auto form = tela(1);
        // The message comes up once while the screen is opening, and the operator can still reach
        // the set-up button afterwards.
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(caixa, QStringLiteral(
                            ".:: Advertência ::.|Porta de Comunicação parametrizada \"COM1\" não existe ou "
                            "está indisponível."));
        QVERIFY(!form->ComPortLeitor().isOpen());
        QCOMPARE(form->ComLed1->toolTip(), QStringLiteral("Leitor Desativado"));
        // The station works on without the serial reader.
        QVERIFY(form->EditCracha->isReadOnly());
        QVERIFY(form->B_Porta->isEnabled());
    }

    // Garbage, control bytes and overlong text never stop the station from reading the next label.
    void garbageAndOverlongPackets()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isValid());
        ModalWatcher watcher;
        auto form = telaComLeitor(terminal);
        // The junk is computed, not random, so a failure can be repeated. The factor 37 is odd, so
        // every 256 steps pass through all byte values once: step 0 gives 11, step 1 gives 48,
        // which is the digit 0 and is skipped.
        QByteArray lixo;
        for (int i = 0; i < 4000; ++i) {
            const char c = char((i * 37 + 11) % 256);
            // Digits, A and B would make badges (and messages); keep the rest.
            if ((c >= '0' && c <= '9') || c == 'A' || c == 'B' || c == '\r')
                continue;
            lixo += c;
            // Cuts the junk into many packets instead of one. A step whose byte was skipped above
            // does not get here and adds no carriage return.
            if (i % 97 == 0)
                lixo += '\r';
        }
        // Sevens would count as a badge if they got through, so this part fails the final check of
        // the badge field unless the long packet is dropped whole.
        lixo += QByteArray(5000, '7'); // overlong: dropped up to its CR
        lixo += '\r';
        QVERIFY(terminal.send(lixo));
        // enviar expects one signal and may get it from a junk packet still being handled. The
        // next check therefore polls for the record for up to 10 seconds instead of trusting that
        // the label is done.
        QVERIFY(enviar(form.get(), terminal,
                       (QStringLiteral("0110") + fixture.today() + QStringLiteral("A\r")).toLatin1()));
        QTRY_COMPARE_WITH_TIMEOUT(form->estacao().registro.valor(QStringLiteral("CRACHA")).toString(),
                                  QStringLiteral("0110/10"), 10000);
        // The field holds exactly the last label, with nothing left over from the junk or the
        // sevens before it.
        QCOMPARE(form->EditCracha->text(), QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        QVERIFY(form->ComPortLeitor().isOpen());
    }
};

// Creates the application object and runs the tests. The .moc file has to be included after the
// class, because a class with Q_OBJECT defined in a .cpp file gets its meta-object code from there
// and would not link without it.
QTEST_MAIN(TestStationInput)
#include "tst_stationinput.moc"
