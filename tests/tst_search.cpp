// The search dialogs against a real plant database: the layout choice with every operator and
// case option, one-row acceptance, cancel, ROWID, sorting, and the multi-select dialog's
// situation filter and ticks.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "forms/PesquisaModel.h"
#include "forms/TF_PesquisaGlobal7.h"
#include "forms/TF_PesquisaGlobal7Report.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {
// The label-layout choice exactly as the layout dialog opens it.
const QString kLayouts = QStringLiteral(
    "Select ID_LAYOUT_EXP \"Código\", DESCRICAO \"Descrição\" From Kolma_Ven.LAYOUT_EXP Where ATIVO = 1");

// Reads one column as integers in the model's current row order, so callers can check sorting as
// well as content.
QList<int> column(const PesquisaModel& model, int col)
{
    QList<int> out;
    for (int row = 0; row < model.linhas(); ++row)
        out << model.valor(row, col).toInt();
    return out;
}

// Works on its own copy. It is for checks where only the set of rows matters and the query
// promises no order.
QList<int> sorted(QList<int> values)
{
    std::sort(values.begin(), values.end());
    return values;
}
} // namespace

// Open blocks until its dialog closes, so each test first creates a ModalWatcher whose handler
// acts on the dialog while it is shown. The handler mostly copies what it sees into local
// variables, which the test checks once Open has returned. The two dialogs are created once and
// shared by the slots, so text and settings from one use can still be there in the next.
class TestSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlant> plant;
    // Declared after plant so that it is destroyed before it.
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<RecordingSoundPlayer> sounds;

private Q_SLOTS:
    // The dialogs are built last, once the library is open. They have no parent, so
    // cleanupTestCase has to delete them.
    void initTestCase()
    {
        plant = std::make_unique<TestPlant>();
        // Only this test's layouts are active; 9006 is inactive.
        plant->exec(QStringLiteral("UPDATE kolma_ven.layout_exp SET ativo = 0"));
        // The descriptions mix case and place "ab" differently: 9002 and 9003 begin with it, 9001
        // and 9004 end with it, and 9005 lacks it. The inactive 9006 also begins with AB, so it
        // would show up in the results if the ATIVO condition were lost.
        plant->exec(
            QStringLiteral("INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo) VALUES "
                           "(9001, 'CAIXA AB', 1), (9002, 'abc etiqueta', 1), (9003, 'ABATE BOI', 1), "
                           "(9004, 'ETIQUETA ab', 1), (9005, 'XYZ', 1), (9006, 'ABSOLETO', 0)"));
        library.reset(); // one DBXConnection at a time
        library = plant->openLibrary();
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report();
    }
    // Runs before each test function and each data row, so every case gets a new sound recorder;
    // cleanup drops it again.
    void init()
    {
        failOnUnexpectedWarnings();
        sounds = std::make_unique<RecordingSoundPlayer>();
    }
    void cleanup() { sounds.reset(); }
    void cleanupTestCase()
    {
        // Teardown reverses initTestCase: dialogs first, then library, then plant. Each global is
        // set to null so that no pointer to a deleted dialog remains.
        delete F_PesquisaGlobal7;
        F_PesquisaGlobal7 = nullptr;
        delete F_PesquisaGlobal7Report;
        F_PesquisaGlobal7Report = nullptr;
        Global_Library = nullptr;
        library.reset();
        plant.reset();
    }

    void openPreparesTheSearchPanel()
    {
        // Text from an earlier search must survive the opening and come up selected, so that
        // typing replaces it.
        F_PesquisaGlobal7->edtPesquisa->setText(QStringLiteral("from before"));
        QStringList titles, columns;
        QString field, op, selected;
        bool upper = false;
        // The values are copied out here because the dialog is cancelled, and Open returns, before
        // the checks below run.
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            for (int i = 0; i < d->modelo()->columnCount(); ++i)
                titles << d->modelo()->headerData(i, Qt::Horizontal).toString();
            for (int i = 0; i < d->ComboBox1->count(); ++i)
                columns << d->ComboBox1->itemText(i);
            field = d->ComboBox1->currentText();
            op = d->ComboBox2->currentText();
            upper = d->rbMaiusculas->isChecked();
            selected = d->edtPesquisa->selectedText();
            ModalWatcher::pressCancel(d);
        });
        // The numbers after the SQL are 1-based: the column to return, the search field and the
        // operator. Here 2 preselects Descrição and 1 preselects Iniciado.
        const QVariant chosen = F_PesquisaGlobal7->Open(kLayouts, 1, 2, 1, pgWordSearch, {});
        QVERIFY(chosen.isNull());
        QCOMPARE(watcher.last().title, QStringLiteral("Pesquisa "));
        QCOMPARE(titles, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        QCOMPARE(columns, titles);
        QCOMPARE(field, QStringLiteral("Descrição"));
        QCOMPARE(op, QStringLiteral("Iniciado"));
        QVERIFY(upper);
        QCOMPARE(selected, QStringLiteral("from before"));
    }

    // Expected codes are listed in ascending order because operators() sorts what it finds. A list
    // with exactly one code also means that the dialog must close by itself.
    void operators_data()
    {
        QTest::addColumn<int>("field"); // 1 Código, 2 Descrição
        QTest::addColumn<int>("op");    // 1-based, as ComboBox2
        QTest::addColumn<QString>("caseOption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        using L = QList<int>;
        // Upper folds both sides: "ab" becomes AB and matches ABC ETIQUETA as well as ABATE BOI.
        QTest::newRow("Iniciado ab, upper") << 2 << 1 << "upper"
                                            << "ab" << L{9002, 9003};
        QTest::newRow("Iniciado AB, lower") << 2 << 1 << "lower"
                                            << "AB" << L{9002, 9003};
        // Without folding only 'abc etiqueta' begins with a lower-case "ab".
        QTest::newRow("Iniciado ab, identical") << 2 << 1 << "same"
                                                << "ab" << L{9002};
        QTest::newRow("text is trimmed") << 2 << 1 << "upper"
                                         << "  ab  " << L{9002, 9003};
        QTest::newRow("Finalizado ab, upper") << 2 << 2 << "upper"
                                              << "ab" << L{9001, 9004};
        QTest::newRow("Finalizado ab, identical") << 2 << 2 << "same"
                                                  << "ab" << L{9004};
        QTest::newRow("Contendo etiq, upper") << 2 << 3 << "upper"
                                              << "etiq" << L{9002, 9004};
        QTest::newRow("Contendo ETIQ, identical") << 2 << 3 << "same"
                                                  << "ETIQ" << L{9004};
        QTest::newRow("= xyz, upper") << 2 << 4 << "upper"
                                      << "xyz" << L{9005};
        // The stored text is XYZ, so an exact comparison finds nothing and the dialog stays open
        // with an empty list.
        QTest::newRow("= xyz, identical") << 2 << 4 << "same"
                                          << "xyz" << L{};
        QTest::newRow("< B") << 2 << 5 << "upper"
                             << "B" << L{9002, 9003};
        // The folded text equals 9001, which belongs to the result because the comparison includes
        // equality; 9002 and 9003 sort before it.
        QTest::newRow("<= CAIXA AB") << 2 << 6 << "upper"
                                     << "caixa ab" << L{9001, 9002, 9003};
        // 9004 is stored as 'ETIQUETA ab' but equals the text once folded, so a strict "greater"
        // leaves only XYZ.
        QTest::newRow("> ETIQUETA AB") << 2 << 7 << "upper"
                                       << "ETIQUETA AB" << L{9005};
        QTest::newRow(">= ETIQUETA AB") << 2 << 8 << "upper"
                                        << "ETIQUETA AB" << L{9004, 9005};
        QTest::newRow("<> XYZ") << 2 << 9 << "same"
                                << "XYZ" << L{9001, 9002, 9003, 9004};
        QTest::newRow("code = 9003") << 1 << 4 << "upper"
                                     << "9003" << L{9003};
        QTest::newRow("code > 9003") << 1 << 7 << "upper"
                                     << "9003" << L{9004, 9005};
        QTest::newRow("code <= 9002") << 1 << 6 << "upper"
                                      << "9002" << L{9001, 9002};
        // A prefix search on the numeric code compares its digits as text, so 900 matches 9001 to
        // 9005.
        QTest::newRow("code Iniciado 900") << 1 << 1 << "upper"
                                           << "900" << L{9001, 9002, 9003, 9004, 9005};
        // Letters compared with a numeric column must give an empty result and not a database
        // error.
        QTest::newRow("code = letters") << 1 << 4 << "upper"
                                        << "abc" << L{};
        // If the quotes ended the literal, the condition would hold for every row; an empty result
        // shows that the whole input was compared as text.
        QTest::newRow("quotes stay text") << 2 << 3 << "upper"
                                          << "x' OR '1'='1" << L{};
        // Read as a column name, this would compare Descrição with itself and match every row. As
        // plain text it matches none.
        QTest::newRow("quoted identifier stays text") << 2 << 4 << "same"
                                                      << "\"Descrição\"" << L{};
    }
    void operators()
    {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, caseOption);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        QList<int> rows;
        bool stayedOpen = false;
        QModelIndex current;
        // Sets field, operator and case option as a user would, then searches with Enter. The
        // combo boxes count from 0 and the test data from 1, hence the subtractions.
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            d->ComboBox1->setCurrentIndex(field - 1);
            d->ComboBox2->setCurrentIndex(op - 1);
            (caseOption == QLatin1String("upper")   ? d->rbMaiusculas
             : caseOption == QLatin1String("lower") ? d->rbMinusculas
                                                    : d->rbIdentico)
                ->setChecked(true);
            d->edtPesquisa->setText(text);
            QTest::keyClick(d->edtPesquisa, Qt::Key_Return);
            // A search that finds one row has already closed the dialog at this point. Only one
            // that is still open has rows to read and needs cancelling.
            if (d->isVisible()) {
                stayedOpen = true;
                rows = column(*d->modelo(), 0);
                current = d->DBGrid1->currentIndex();
                ModalWatcher::pressCancel(d);
            }
        });
        const QVariant chosen = F_PesquisaGlobal7->Open(kLayouts, 1, 2, 1, pgWordSearch, {});
        // Exactly one modal window: the search must not raise a message box, even when it finds
        // nothing.
        QCOMPARE(watcher.count(), 1);
        if (expected.size() == 1) {
            // One row is accepted at once, as OK would.
            QVERIFY(!stayedOpen);
            QCOMPARE(chosen.toInt(), expected.first());
            return;
        }
        QVERIFY(stayedOpen);
        QVERIFY(chosen.isNull());
        QCOMPARE(sorted(rows), expected);
        // A search that finds rows makes the first one current, so OK has a row to return. With no
        // rows there is no current index to check.
        if (!expected.isEmpty())
            QCOMPARE(current.row(), 0);
    }

    void okEnterAndDoubleClickReturnTheCurrentRow()
    {
        // The code is deliberately the second column, and the fixed order makes the third row
        // 9003.
        const QString sql = QStringLiteral("SELECT descricao, id_layout_exp FROM kolma_ven.layout_exp "
                                           "WHERE ativo = 1 ORDER BY id_layout_exp");
        // The three ways of accepting must give the same result, so each one opens the dialog anew
        // and picks the same row.
        for (const QString& how : {QStringLiteral("ok"), QStringLiteral("enter"), QStringLiteral("double")}) {
            bool panelHidden = false;
            QWidget* focus = nullptr;
            ModalWatcher watcher([&](QWidget* w) {
                auto* d = static_cast<TF_PesquisaGlobal7*>(w);
                // isHidden tells whether the panel itself was hidden, whatever the state of the
                // window around it.
                panelHidden = d->pnlPesquisa->isHidden();
                focus = d->focusWidget();
                const QModelIndex third = d->modelo()->index(2, 0);
                d->DBGrid1->setCurrentIndex(third);
                if (how == QLatin1String("ok"))
                    d->btnOk->click();
                else if (how == QLatin1String("enter"))
                    QTest::keyClick(d->DBGrid1, Qt::Key_Return);
                else
                    emit d->DBGrid1->doubleClicked(third);
            });
            // A plain pick list, returning the second column.
            const QVariant chosen = F_PesquisaGlobal7->Open(sql, 2, 1, 1, pgSingle, {});
            // Row index 2 is the third layout, and result column 2 holds its code. Returning the
            // first column would give a description, which converts to 0.
            QCOMPARE(chosen.toInt(), 9003);
            QVERIFY(panelHidden);
            QCOMPARE(focus, F_PesquisaGlobal7->DBGrid1);
        }
    }

    void cancelAndEscapeGiveNull()
    {
        {
            // The inner scope ends this watcher before the next is created, so that only one
            // handles each dialog.
            ModalWatcher watcher([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
            QVERIFY(F_PesquisaGlobal7->Open(kLayouts, 1, 2, 1, pgWordSearch, {}).isNull());
        }
        ModalWatcher watcher;
        // Here the answer is set in advance, without a handler that presses anything.
        watcher.answer(ModalWatcher::Answer::cancel());
        QVERIFY(F_PesquisaGlobal7->Open(kLayouts, 1, 2, 1, pgWordSearch, {}).isNull());
        QCOMPARE(watcher.count(), 1);
    }

    void rowidIsNeverShown()
    {
        bool hidden = false;
        QStringList columns;
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            // Column 0 is the ROWID. The next column must stay visible, so that hiding the whole
            // grid would not pass.
            hidden = d->DBGrid1->isColumnHidden(0) && !d->DBGrid1->isColumnHidden(1);
            for (int i = 0; i < d->ComboBox1->count(); ++i)
                columns << d->ComboBox1->itemText(i);
            d->btnOk->click();
        });
        // Result column 2 is counted with the hidden ROWID, so it is the layout code. The query
        // yields a single row, yet the dialog still opens: acceptance at once belongs to a search,
        // not to the opening.
        const QVariant chosen = F_PesquisaGlobal7->Open(
            QStringLiteral(
                "SELECT CAST(ctid AS text) AS rowid, id_layout_exp, descricao FROM kolma_ven.layout_exp "
                "WHERE id_layout_exp = 9005"),
            2, 1, 1, pgWordSearch, {});
        QVERIFY(hidden);
        // The hidden column is not offered as a search field either. The unquoted names come from
        // PostgreSQL in lower case, but the dialog shows them in capitals.
        QCOMPARE(columns, (QStringList{QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("DESCRICAO")}));
        QCOMPARE(chosen.toInt(), 9005);
    }

    void sortingByAColumnTitleKeepsTheFilter()
    {
        // Upper-case descriptions sort alike under any collation.
        const QString sql = QStringLiteral("Select ID_LAYOUT_EXP \"Código\", UPPER(DESCRICAO) \"Descrição\" "
                                           "From Kolma_Ven.LAYOUT_EXP Where ATIVO = 1");
        QList<QList<int>> orders;
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            QHeaderView* header = d->DBGrid1->horizontalHeader();
            // Emitting the header's signal stands in for a mouse click on the title of column 1,
            // the description.
            emit header->sectionClicked(1);
            orders << column(*d->modelo(), 0);
            emit header->sectionClicked(0);
            orders << column(*d->modelo(), 0);
            d->ComboBox2->setCurrentIndex(2); // Contendo
            d->edtPesquisa->setText(QStringLiteral("AB"));
            d->btnLocalizar->click();
            // Sorts again after the search, to show that the new order applies to the filtered
            // rows and does not bring the full list back.
            emit header->sectionClicked(1);
            orders << column(*d->modelo(), 0);
            ModalWatcher::pressCancel(d);
        });
        F_PesquisaGlobal7->Open(sql, 1, 2, 1, pgWordSearch, {});
        QCOMPARE(orders.size(), 3);
        // By description: ABATE BOI, ABC ETIQUETA, CAIXA AB, ETIQUETA AB, XYZ.
        QCOMPARE(orders.at(0), (QList<int>{9003, 9002, 9001, 9004, 9005}));
        QCOMPARE(orders.at(1), (QList<int>{9001, 9002, 9003, 9004, 9005}));
        // The same order as the first click gave, without 9005, whose XYZ does not contain AB.
        QCOMPARE(orders.at(2), (QList<int>{9003, 9002, 9001, 9004}));
    }

    void initialOrderTakesTheColumnInAnyCase()
    {
        QList<int> order;
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            order = column(*d->modelo(), 0);
            ModalWatcher::pressCancel(d);
        });
        // The last argument names the initial sort column. It has spaces around it and is in
        // capitals, while the query's alias is lower case, so it must be trimmed and matched
        // regardless of case.
        F_PesquisaGlobal7->Open(QStringLiteral("SELECT id_layout_exp, UPPER(descricao) AS descricao "
                                               "FROM kolma_ven.layout_exp WHERE ativo = 1"),
                                1, 2, 1, pgWordSearch, QStringLiteral(" DESCRICAO "));
        QCOMPARE(order, (QList<int>{9003, 9002, 9001, 9004, 9005}));
    }

    void searchCommandNeedsText()
    {
        // Both flags start at the opposite of what is expected, so the test also fails if the
        // handler never runs.
        bool enabledEmpty = true, enabledWithText = false;
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7*>(w);
            d->edtPesquisa->clear();
            enabledEmpty = d->btnLocalizar->isEnabled();
            // The shortcut must respect the same condition as the button: with the text empty, the
            // five active layouts stay listed.
            QTest::keyClick(d, Qt::Key_F3); // nothing to search: the result stays whole
            const int rows = d->modelo()->linhas();
            d->edtPesquisa->setText(QStringLiteral("x"));
            enabledWithText = d->btnLocalizar->isEnabled();
            QCOMPARE(rows, 5);
            ModalWatcher::pressCancel(d);
        });
        F_PesquisaGlobal7->Open(kLayouts, 1, 2, 1, pgWordSearch, {});
        QVERIFY(!enabledEmpty);
        QVERIFY(enabledWithText);
    }

    void openingErrorsReachTheCaller()
    {
        ModalWatcher watcher;
        QVERIFY_THROWS_EXCEPTION(
            DbError, F_PesquisaGlobal7->Open(QStringLiteral("SELECT nada FROM tabela_inexistente"), 1, 1, 1,
                                             pgWordSearch, {}));
        // The query fails before anything is shown, so the error reaches the caller as an
        // exception and no window is left to close.
        QCOMPARE(watcher.count(), 0);
        QVERIFY(!F_PesquisaGlobal7->isVisible());
    }

    void reportSituationFilterAndRedRows()
    {
        TF_PesquisaGlobal7Report& report = *F_PesquisaGlobal7Report;
        // The query itself does not filter by situation, so 9006 is fetched and the two check
        // boxes decide whether it is shown.
        report.ParametrosPesquisa.Sql = QStringLiteral(
            "SELECT ID_LAYOUT_EXP, DESCRICAO, ATIVO FROM KOLMA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP > 9000");
        QList<QList<int>> results;
        QStringList red;
        // This handler is entered twice: for the dialog, and again for the message box that opens
        // while the dialog's own handler is still inside a click. The first branch answers that
        // box so the click can return.
        ModalWatcher watcher([&](QWidget* w) {
            if (qobject_cast<QMessageBox*>(w)) {
                ModalWatcher::pressOk(w);
                return;
            }
            auto* d = static_cast<TF_PesquisaGlobal7Report*>(w);
            results << sorted(column(*d->modelo(), 0)); // shown: only the active rows
            // Active is already ticked on opening, so this click adds the inactive rows and brings
            // 9006 in as the sixth.
            d->cbInativos->click();
            results << sorted(column(*d->modelo(), 0));
            // The colour is read through the model attached to the grid, which is what the view
            // actually paints from.
            QAbstractItemModel* grid = d->DBGrid1->model();
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QVariant brush = grid->index(row, 1).data(Qt::ForegroundRole);
                if (brush.isValid() && brush.value<QBrush>().color() == Qt::red)
                    red << grid->index(row, 1).data().toString();
            }
            // Unticks the active rows, which leaves only 9006.
            d->cbAtivos->click();
            results << sorted(column(*d->modelo(), 0));
            // Would untick the last remaining situation. The click returns after the message box
            // is answered, and the fourth result must equal the third.
            d->cbInativos->click(); // neither: refused, the rows stay
            results << sorted(column(*d->modelo(), 0));
            ModalWatcher::pressCancel(d);
        });
        // Cancelling gives an empty list.
        QCOMPARE(report.Open(), QStringList());
        QCOMPARE(results.size(), 4);
        QCOMPARE(results.at(0), (QList<int>{9001, 9002, 9003, 9004, 9005}));
        QCOMPARE(results.at(1), (QList<int>{9001, 9002, 9003, 9004, 9005, 9006}));
        QCOMPARE(red, QStringList{QStringLiteral("ABSOLETO")});
        QCOMPARE(results.at(2), QList<int>{9006});
        QCOMPARE(results.at(3), QList<int>{9006});
        QCOMPARE(watcher.count(), 2);
        QCOMPARE(watcher.last().message,
                 QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        // Parameters are reset after use.
        QVERIFY(report.ParametrosPesquisa.Sql.isEmpty());
        // Open puts the operator back to 3 along with clearing the SQL, so one caller's settings
        // do not reach the next.
        QCOMPARE(report.ParametrosPesquisa.DefaultOperator.toInt(), 3);
    }

    // The expected lists hold the codes as strings, in grid order.
    void reportMultipleSelection_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ticked rows") << "ticks"
                                     << QStringList{QStringLiteral("9001"), QStringLiteral("9003")};
        // Inverting a full selection leaves no ticks. With several rows listed, OK then returns
        // nothing and does not fall back on the current row.
        QTest::newRow("select all then invert") << "invert" << QStringList{};
        // Row index 1 (9002) is ticked beforehand and row index 3 (9004) is double-clicked, so
        // both come back.
        QTest::newRow("double-click ticks and accepts")
            << "double" << QStringList{QStringLiteral("9002"), QStringLiteral("9004")};
        QTest::newRow("a single row needs no tick") << "single" << QStringList{QStringLiteral("9005")};
    }
    void reportMultipleSelection()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        TF_PesquisaGlobal7Report& report = *F_PesquisaGlobal7Report;
        report.ParametrosPesquisa.Sql =
            QStringLiteral("SELECT id_layout_exp, descricao FROM kolma_ven.layout_exp WHERE id_layout_exp "
                           "BETWEEN 9001 AND 9005 "
                           "ORDER BY id_layout_exp");
        // Has to be set before each Open, because the dialog resets its parameters after use, as
        // the last check confirms.
        report.ParametrosPesquisa.utilizaMultiplasSelecao = true;
        report.ParametrosPesquisa.DefaultOperator = 4;
        bool buttonsShown = false;
        ModalWatcher watcher([&](QWidget* w) {
            auto* d = static_cast<TF_PesquisaGlobal7Report*>(w);
            // In multiple selection the tick buttons are shown and the situation check boxes are
            // not. This must be read while the dialog is open, since isVisible is false for the
            // children of a closed window.
            buttonsShown = d->btnInverterSelecao->isVisible() && !d->cbAtivos->isVisible();
            QAbstractItemModel* grid = d->DBGrid1->model();
            if (how == QLatin1String("ticks")) {
                // The ticks sit in the first column. Setting the check-state role is what a click
                // on the check box does through the view.
                grid->setData(grid->index(0, 0), Qt::Checked, Qt::CheckStateRole);
                grid->setData(grid->index(2, 0), Qt::Checked, Qt::CheckStateRole);
                d->btnOk->click();
            } else if (how == QLatin1String("invert")) {
                d->btnSelecionarTodos->click();
                d->btnInverterSelecao->click();
                d->btnOk->click();
            } else if (how == QLatin1String("double")) {
                // Ticks everything and clears it again, so a clear that missed rows would show up
                // as extra codes in the result.
                d->btnSelecionarTodos->click();
                d->btnDesmarcarTodos->click();
                grid->setData(grid->index(1, 0), Qt::Checked, Qt::CheckStateRole);
                emit d->DBGrid1->doubleClicked(grid->index(3, 1));
            } else {
                d->edtPesquisa->setText(QStringLiteral("XYZ"));
                // XYZ matches only 9005, so the search closes the dialog and returns that row
                // although it was never ticked.
                d->btnLocalizar->click(); // one row: accepted at once
            }
        });
        QCOMPARE(report.Open(), expected);
        QVERIFY(buttonsShown);
        QVERIFY(!report.ParametrosPesquisa.utilizaMultiplasSelecao);
    }
};

// The dialogs are real widgets, so this test needs the full application object and not the variant
// without a GUI.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
