// Base forms (Enter rule, exit command, popup menu), the message dialog in each of its uses,
// and the sounds: offscreen widgets, no database.
#include "forms/SoundFiles.h"
#include "forms/SystemSoundPlayer.h"
#include "forms/TCF_Single_Form7.h"
#include "forms/TEstacaoMensagem.h"
#include "forms/TF_Mensagem7.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScopedEnv.h"
#include "support/StrictWarnings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A stand-in for the station: lends its Timer2 (shortened) and its porta to the messages.
class Estacao : public QWidget, public TEstacaoMensagem {
public:
    // The interval is in milliseconds. It is kept short because tests wait three intervals, 450 ms
    // by default, to tell a message that stays open from one the timer closes.
    explicit Estacao(int interval = 150)
    {
        timer.setInterval(interval);
        // The tick goes to the dialog's static handler along with the timer itself, so the dialog
        // code can act on the station's timer. The station is the context object, so the
        // connection ends with it.
        QObject::connect(&timer, &QTimer::timeout, this, [this] { TF_Mensagem7::Timer2Tick(&timer); });
    }
    // The timer is a member, so callers borrow the pointer and the station keeps ownership.
    QTimer* Timer2() override { return &timer; }
    void DefinirPorta(const QString& p) override { porta = p; }

    // Construction sets the interval but does not start it. Tests that need a timer already
    // running before the message opens start it themselves.
    QTimer timer;
    // Stays empty until a message calls DefinirPorta, which lets a test tell "no port was set"
    // from a chosen one.
    QString porta;
};

// Keyboard focus and shortcuts need an active window, so the key tests go through here before
// sending keys. Returns false if activation does not arrive within Qt's timeout, and callers wrap
// it in QVERIFY.
bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}
} // namespace

// Each private slot is a test case, and a slot ending in _data supplies the rows for the slot of
// the same name. The recorder in sounds is shared through init and cleanup, not between cases.
class TestForms : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingSoundPlayer> sounds;

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so the list of played
    // sounds starts empty every time.
    void init()
    {
        failOnUnexpectedWarnings();
        sounds = std::make_unique<RecordingSoundPlayer>();
    }
    // Drops the recorder before the next init builds another, so two recorders do not exist at
    // once.
    void cleanup() { sounds.reset(); }

    void enterInGridMovesToNextVisibleColumnAndWraps()
    {
        TCF_Global_Form7 form;
        auto* layout = new QVBoxLayout(form.clientArea());
        QStandardItemModel model(2, 4);
        auto* grid = new QTableView(form.clientArea());
        grid->setModel(&model);
        // The hidden column lies in the middle of the row, so a plain "column + 1" would land on 2
        // and fail the comparison below.
        grid->setColumnHidden(2, true);
        layout->addWidget(grid);
        // Gives the form a second control that can take focus. Without it, the check that focus
        // stays on the grid would prove little.
        layout->addWidget(new QLineEdit(form.clientArea()));
        QVERIFY(showActive(form));
        grid->setFocus();
        // Starting on the last row shows that wrapping returns to the first column of the same row
        // instead of looking for a next one.
        grid->setCurrentIndex(model.index(1, 0));
        QSignalSpy activated(grid, &QTableView::activated);

        QList<int> columns;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(grid, Qt::Key_Return);
            columns << grid->currentIndex().column();
        }
        // From column 0, the three Enters go to 1, then past hidden 2 to 3, then from the last
        // column back to 0.
        QCOMPARE(columns, (QList<int>{1, 3, 0}));
        QCOMPARE(grid->currentIndex().row(), 1);
        // The key still reaches the grid, and the focus stays there.
        QCOMPARE(activated.count(), 3);
        QCOMPARE(QApplication::focusWidget(), grid);
    }

    void enterInOtherControlsMovesFocusAndIsConsumed()
    {
        TCF_Global_Form7 form;
        auto* layout = new QVBoxLayout(form.clientArea());
        auto* first = new QLineEdit(form.clientArea());
        auto* memo = new QPlainTextEdit(form.clientArea());
        auto* button = new QPushButton(QStringLiteral("OK"), form.clientArea());
        layout->addWidget(first);
        layout->addWidget(memo);
        layout->addWidget(button);
        QVERIFY(showActive(form));
        QSignalSpy returnPressed(first, &QLineEdit::returnPressed);
        QSignalSpy clicked(button, &QPushButton::clicked);

        first->setFocus();
        QTest::keyClicks(first, QStringLiteral("12"));
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), memo);
        QTest::keyClicks(memo, QStringLiteral("ab"));
        // The keypad's Enter is a different key code from Return, so both have to be covered by
        // the rule.
        QTest::keyClick(memo, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), button);
        // Return on the last control wraps the focus to the first one, which the final comparison
        // checks.
        QTest::keyClick(button, Qt::Key_Return);

        QCOMPARE(first->text(), QStringLiteral("12"));
        // A zero count shows that the key was taken before the line edit handled it. The memo
        // without a new line and the unclicked button show the same for the other two controls.
        QCOMPARE(returnPressed.count(), 0);
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(QApplication::focusWidget(), first);
    }

    void singleFormExitCommandAndMenu()
    {
        TCF_Single_Form7 form;
        QCOMPARE(form.B_Sair->text(), QStringLiteral("&Sair"));
        QCOMPARE(form.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
        QCOMPARE(form.B_Sair->parentWidget(), form.ToolBar1);
        QCOMPARE(form.Panel_ToolBar->height(), 37);
        QStringList items;
        // Each action becomes "name=text/shortcut", with " hidden" added when it is not visible.
        // N2 has neither text nor shortcut, hence "N2=/".
        for (QAction* action : form.Main_PopupMenu->actions())
            items << action->objectName() + QLatin1Char('=') + action->text() + QLatin1Char('/') +
                         action->shortcut().toString() +
                         (action->isVisible() ? QString() : QStringLiteral(" hidden"));
        QCOMPARE(items, (QStringList{QStringLiteral("Localizar=Localizar/F9 hidden"),
                                     QStringLiteral("LimparFiltro=Limpar Filtro/F10 hidden"),
                                     QStringLiteral("N2=/"), QStringLiteral("Sair1=&Sair/Ctrl+S")}));

        QVERIFY(showActive(form));
        QSignalSpy localizar(form.Localizar, &QAction::triggered);
        QSignalSpy limpar(form.LimparFiltro, &QAction::triggered);
        // Both actions are hidden, and Qt does not fire the shortcut of an invisible action, so F9
        // and F10 must trigger nothing and leave the window open.
        QTest::keyClick(&form, Qt::Key_F9);
        QTest::keyClick(&form, Qt::Key_F10);
        QCOMPARE(localizar.count() + limpar.count(), 0);
        QVERIFY(form.isVisible());
        // Ctrl+S presses B_Sair, which closes the window.
        QSignalSpy sair(form.B_Sair, &QToolButton::clicked);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(sair.count(), 1);
        QVERIFY(!form.isVisible());
    }

    void noticeClosesItselfThroughTimer2()
    {
        Estacao estacao;
        ModalWatcher watcher;
        // The watcher leaves the dialog open, so Aviso can return here just because the station's
        // timer closed it.
        watcher.setDefaultAnswer(ModalWatcher::Answer::leave());
        TF_Mensagem7::Aviso(&estacao, QStringLiteral("Crachá inexistente ou Já foi Lido ! "), 10);

        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().objectName, QStringLiteral("F_Mensagem7"));
        QCOMPARE(watcher.last().title, QStringLiteral("Mensagem"));
        QCOMPARE(watcher.last().message, QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
        QCOMPARE(watcher.last().fontSize, 10);
        QCOMPARE(watcher.last().buttons, QStringList{QStringLiteral("&OK")});
        // The notice used the station's timer and must hand it back stopped, or later ticks would
        // reach the next message.
        QVERIFY(!estacao.timer.isActive());
        // The global pointer to the open message must be cleared once the dialog is gone, since
        // Timer2Tick and other code can be called between messages.
        QVERIFY(F_Mensagem7.isNull());
        // Comparing the whole list checks both that the error sound was chosen and that it was
        // played once.
        QCOMPARE(sounds->played, QStringList{SoundFiles::erro()});
    }

    void fixedNoticeWaitsForOk()
    {
        Estacao estacao;
        bool stillOpen = false;
        ModalWatcher watcher([&](QWidget* dialog) {
            // The check runs three timer intervals after the dialog appears, inside its modal
            // loop. The dialog is the context object, so if it were destroyed earlier the callback
            // would not run and stillOpen would remain false.
            QTimer::singleShot(3 * estacao.timer.interval(), dialog, [&stillOpen, dialog] {
                stillOpen = dialog->isVisible() && F_Mensagem7 == dialog;
                ModalWatcher::pressOk(dialog);
            });
        });
        TF_Mensagem7::AvisoFixo(&estacao, QStringLiteral("Informe Todas as Classificações !"), 12);
        QVERIFY(stillOpen);
        QCOMPARE(watcher.last().message, QStringLiteral("Informe Todas as Classificações !"));
        QCOMPARE(watcher.last().fontSize, 12);
        QVERIFY(!estacao.timer.isActive());
    }

    void alertStopsARunningTimer2()
    {
        Estacao estacao;
        // The timer is already counting when the alert opens, as after an earlier notice. Its
        // first tick would fall at 150 ms, well before the check at 450 ms, so the alert has to
        // stop it to survive.
        estacao.timer.start();
        bool stillOpen = false;
        ModalWatcher watcher([&](QWidget* dialog) {
            QTimer::singleShot(3 * estacao.timer.interval(), dialog, [&stillOpen, dialog] {
                stillOpen = dialog->isVisible();
                ModalWatcher::pressOk(dialog);
            });
        });
        TF_Mensagem7::MostrarMensagem(&estacao, QStringLiteral("Data inválida"), 18);
        QVERIFY(stillOpen);
        QVERIFY(!estacao.timer.isActive());
        // The large label carries the text; the panel is hidden.
        QCOMPARE(watcher.last().message, QStringLiteral("Data inválida"));
        QCOMPARE(watcher.last().texts, QStringList{QStringLiteral("Data inválida")});
        QCOMPARE(watcher.last().fontSize, 18);
    }

    void largeNoticeClosesThroughTimer2()
    {
        Estacao estacao;
        ModalWatcher watcher;
        watcher.setDefaultAnswer(ModalWatcher::Answer::leave());
        // The leading carriage return is part of the text and has to reach the label unchanged.
        TF_Mensagem7::AvisoGrande(&estacao, QStringLiteral("\rUsuário sem permissão"), 18);
        QCOMPARE(watcher.last().message, QStringLiteral("\rUsuário sem permissão"));
        QCOMPARE(watcher.last().fontSize, 18);
        QVERIFY(!estacao.timer.isActive());
    }

    void confirmation_data()
    {
        // The kind of answer travels as an int and is cast back in the test. Closing the window
        // counts as a refusal, the same as Cancel.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("ok") << int(ModalWatcher::Answer::Kind::Ok) << true;
        QTest::newRow("cancel") << int(ModalWatcher::Answer::Kind::Cancel) << false;
        QTest::newRow("close button") << int(ModalWatcher::Answer::Kind::Close) << false;
    }
    void confirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, confirmed);
        Estacao estacao;
        ModalWatcher watcher;
        // Queues one answer for the one dialog the test opens. The port part stays empty because
        // this question shows no port list.
        watcher.answer({ModalWatcher::Answer::Kind(answer), {}});
        const QString question = QStringLiteral("Confirma o Estorno da Última Classificação realizada ?");
        QCOMPARE(TF_Mensagem7::Confirmar(&estacao, question), confirmed);
        QCOMPARE(watcher.last().message, question);
        QCOMPARE(watcher.last().buttons, (QStringList{QStringLiteral("&OK"), QStringLiteral("&Cancelar")}));
        QVERIFY(!watcher.last().portListShown);
        QVERIFY(!estacao.timer.isActive());
    }

    void okButtonSitsBesideCancelOrCentred()
    {
        TF_Mensagem7 alone;
        alone.show();
        QCOMPARE(alone.SpeedButton1->x(), TF_Mensagem7::kOkSozinho);
        TF_Mensagem7 paired;
        // Cancel is shown before the form itself, so it is already part of the layout when the
        // form appears and OK takes its paired position.
        paired.btnCancelar->show();
        paired.show();
        QCOMPARE(paired.SpeedButton1->x(), TF_Mensagem7::kOkComCancelar);
        // Cancel must start to the right of OK's right edge, so the two buttons do not overlap.
        QVERIFY(paired.btnCancelar->x() > paired.SpeedButton1->x() + paired.SpeedButton1->width());
        QCOMPARE(alone.Panel1->height(), 110);
    }

    void portQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("porta");
        QTest::newRow("LPT2") << int(ModalWatcher::Answer::Kind::Port) << "LPT2"
                              << "LPT2";
        QTest::newRow("OK on the first") << int(ModalWatcher::Answer::Kind::Ok) << "PRN"
                                         << "PRN";
        // Closed by the window's button: the caller still reads the port shown; porta stays.
        QTest::newRow("close button") << int(ModalWatcher::Answer::Kind::Close) << "PRN"
                                      << "";
    }
    void portQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, chosen);
        QFETCH(QString, porta);
        Estacao estacao;
        ModalWatcher watcher;
        watcher.answer({ModalWatcher::Answer::Kind(answer), chosen});
        const QString text = QStringLiteral("Selecione a porta da Impressora                 ");
        // The return value and the station's porta are checked separately because they differ in
        // the close row: the caller gets "PRN" while porta stays empty.
        QCOMPARE(TF_Mensagem7::PerguntarPorta(&estacao, text), chosen);
        QCOMPARE(estacao.porta, porta);
        QVERIFY(watcher.last().portListShown);
        // This is the port displayed before the answer was given, so it is "PRN" even in the row
        // that then picks LPT2.
        QCOMPARE(watcher.last().port, QStringLiteral("PRN"));
        QCOMPARE(watcher.last().message, text);
        QCOMPARE(watcher.last().buttons, QStringList{QStringLiteral("&OK")});
    }

    // A notice closed by hand leaves Timer2 running: its tick never picks a port for the operator.
    void timer2NeverAnswersThePortQuestion()
    {
        Estacao estacao;
        // With the timer running, a tick at 150 ms would close the question with the first port if
        // it were treated like a notice. Getting LPT2 back shows the operator's choice decided it.
        estacao.timer.start();
        bool aindaAberta = false;
        ModalWatcher watcher([&](QWidget* dialog) {
            QTimer::singleShot(3 * estacao.timer.interval(), dialog, [&aindaAberta, dialog] {
                aindaAberta = dialog->isVisible();
                ModalWatcher::choosePort(dialog, QStringLiteral("LPT2"));
            });
        });
        QCOMPARE(TF_Mensagem7::PerguntarPorta(&estacao, QStringLiteral("Selecione a porta da Impressora")),
                 QStringLiteral("LPT2"));
        QVERIFY(aindaAberta);
        QCOMPARE(estacao.porta, QStringLiteral("LPT2"));
    }

    // A null station means there is no timer to borrow and nowhere to store the port. The three
    // kinds of message must still open, be answered by the watcher and return, and the port
    // question still yields the first port.
    void messagesWithoutAStationStillWork()
    {
        ModalWatcher watcher;
        TF_Mensagem7::Aviso(nullptr, QStringLiteral("sem estação"));
        TF_Mensagem7::MostrarMensagem(nullptr, QStringLiteral("alerta"), 12);
        QCOMPARE(TF_Mensagem7::PerguntarPorta(nullptr, QStringLiteral("porta")), QStringLiteral("PRN"));
        QCOMPARE(watcher.count(), 3);
    }

    void soundFilesComeFromSettingsOrShippedFiles()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("station.ini"));
        const QByteArray previous = qgetenv("KOLMA_SETTINGS");
        // The settings path points to a file that has not been written yet, so the first lookups
        // find no entry.
        qputenv("KOLMA_SETTINGS", ini.toLocal8Bit());
        // No setting: the shipped files, which exist.
        QVERIFY2(QFileInfo(SoundFiles::ok()).isFile(), qPrintable(SoundFiles::ok()));
        QVERIFY2(QFileInfo(SoundFiles::erro()).isFile(), qPrintable(SoundFiles::erro()));
        QVERIFY(SoundFiles::ok() != SoundFiles::erro());
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[sounds]\nok=/opt/sons/ok.wav\nerro=/opt/sons/erro.wav\n");
        file.close();
        // The same process looked these up before the file existed, so getting the new values
        // shows that the earlier result was not kept. The configured paths are returned as
        // written.
        QCOMPARE(SoundFiles::ok(), QStringLiteral("/opt/sons/ok.wav"));
        QCOMPARE(SoundFiles::erro(), QStringLiteral("/opt/sons/erro.wav"));
        qputenv("KOLMA_SETTINGS", previous);
    }

    // One helper plays every sound: aplay is never the station's own child. Missing file, no aplay
    // or aplay failing: the beep, and the reason logged once however often it happens; an empty
    // name is no sound configured: the beep alone. aplay's complaints after playing never reach
    // the station.
    void systemPlayer_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("aplayExit"); // -1: no aplay on PATH
        QTest::addColumn<bool>("reachesAplay");
        QTest::addColumn<bool>("beeps");
        QTest::addColumn<QString>("warning");
        const QString shipped = SoundFiles::shipped(QStringLiteral("Ok.wav"));
        const QString prefix = QStringLiteral("Som substituído pelo bipe: ");
        QTest::newRow("real file") << shipped << 0 << true << false << QString();
        QTest::newRow("aplay fails") << shipped << 1 << true << true
                                     << prefix +
                                            QStringLiteral("aplay não tocou o som: aplay: no sound card");
        QTest::newRow("missing file")
            << "/nonexistent/Erro.wav" << 0 << false << true
            << prefix + QStringLiteral("arquivo de som inexistente: /nonexistent/Erro.wav");
        QTest::newRow("empty name") << "" << 0 << false << true << QString();
        QTest::newRow("no aplay") << shipped << -1 << false << true
                                  << prefix + QStringLiteral("aplay não encontrado");
    }
    void systemPlayer()
    {
        QFETCH(QString, file);
        QFETCH(int, aplayExit);
        QFETCH(bool, reachesAplay);
        QFETCH(bool, beeps);
        QFETCH(QString, warning);
        // The rows using the shipped sound depend on this file. If it were absent they would take
        // the missing-file path and test something else.
        QVERIFY(QFileInfo(SoundFiles::shipped(QStringLiteral("Ok.wav"))).isFile());
        // A stand-in aplay on PATH that notes its parent and arguments, complains on standard
        // error and ends as the row says.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString called = bin.filePath(QStringLiteral("called"));
        if (aplayExit >= 0) {
            QFile aplay(bin.filePath(QStringLiteral("aplay")));
            QVERIFY(aplay.open(QIODevice::WriteOnly));
            // Each run appends four lines: the parent's process id, then one per argument, "-q",
            // "--" and the sound file. The placeholders %1 and %2 take the log path and the exit
            // status.
            aplay.write(QStringLiteral("#!/bin/sh\necho 'aplay: no sound card' >&2\n"
                                       "printf '%s\\n' \"$PPID\" \"$@\" >> '%1'\nexit %2\n")
                            .arg(called)
                            .arg(aplayExit)
                            .toUtf8());
            aplay.close();
            // The file must be executable to be found and run as a command through PATH.
            QVERIFY(aplay.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // Without the stand-in, PATH holds no aplay at all.
        const QByteArray systemPath = qgetenv("PATH");
        ScopedEnv path("PATH", aplayExit >= 0 ? bin.path().toUtf8() + ':' + systemPath : bin.path().toUtf8());

        // Replaces only the beep with a counter, so the file checks, the helper and the fallback
        // under test remain the real ones.
        struct CountingPlayer : SystemSoundPlayer {
            int beeps = 0;
            void beep() override { ++beeps; }
        } player;
        // Covers a single occurrence, and Qt fails the test if the message does not arrive. Two
        // plays follow, so this matches a reason that is logged once.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        player.open();
        player.play(file);
        player.play(file);
        if (reachesAplay) {
            QStringList lines;
            // The sound is played by another process, so the log is polled. Two plays of four
            // lines give 8, and a file that does not exist yet counts as "not ready".
            QTRY_VERIFY([&] {
                QFile arguments(called);
                if (!arguments.open(QIODevice::ReadOnly))
                    return false;
                lines = QString::fromUtf8(arguments.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return lines.size() == 8;
            }());
            for (int call = 0; call < 2; ++call) {
                QVERIFY(lines.at(qsizetype(call) * 4) != QString::number(QCoreApplication::applicationPid()));
                QCOMPARE(lines.mid(call * 4 + 1, 3),
                         (QStringList{QStringLiteral("-q"), QStringLiteral("--"), file}));
            }
        }
        if (beeps)
            QTRY_COMPARE(player.beeps, 2);
        // Leaves time for a late extra beep to show up, which the polling above would miss because
        // it stops as soon as the count is right.
        QTest::qWait(50);
        QCOMPARE(player.beeps, beeps ? 2 : 0);
        QCOMPARE(QFileInfo::exists(called), reachesAplay);
        if (aplayExit == 1) {
            // Once aplay has failed, the next sound is the beep without asking it again.
            player.play(file);
            // Nothing signals that a call did not happen, so the test waits long enough for an
            // unwanted one to write its lines. The log must stay at 8 lines while the beeps rise
            // from 2 to 3.
            QTest::qWait(200);
            QCOMPARE(player.beeps, 3);
            QFile arguments(called);
            QVERIFY(arguments.open(QIODevice::ReadOnly));
            QCOMPARE(arguments.readAll().count('\n'), 8);
        }
    }
};

// Supplies main with a QApplication, which the widgets in these tests require.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
