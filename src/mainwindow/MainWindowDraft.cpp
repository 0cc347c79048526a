// The draft commands: park, restore and clearing the selection list.
#include "MainWindow.h"
#include "ui_mainwindow.h"

void MainWindow::on_btnPostpark_clicked()
{
    // While a search runs this button aborts it.
    if (searchRunning) {
        stopSearch();
        return;
    }
    if (!searchHasFinished)
        return;
}

void MainWindow::on_btnOriginal_clicked()
{
    if (searchRunning)
        return;
}

void MainWindow::on_btnClear_clicked()
{
    exceptionList.clear();
    ui->noPostparkEdit->clear();
}

void MainWindow::takeSnapshot()
{
    // The draft lines of the first search are not kept yet.
}
