// The application shell: splash, launcher, About box, help and web-site windows.
#pragma once

#include <QDialog>
#include <QWidget>

class QTextBrowser;

namespace tarvena {

// The picture shown for three seconds while the program starts.
class FrmSplash : public QWidget {
  Q_OBJECT
public:
  explicit FrmSplash(QWidget *parent = nullptr);
};

// The launcher: six pictures with their labels; every choice first re-reads both compilation
// lists and is not carried out when one of them is missing or malformed.
class Demarrage : public QWidget {
  Q_OBJECT
public:
  explicit Demarrage(QWidget *parent = nullptr);
  void choose(int index); // the click on Picture1(index)

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  bool placed_ = false;
};

// The top-left corner that centres a window of `size` on `anchor`, moved as little as needed to
// keep the whole window inside `screen` (its top-left corner inside when it is larger).
QPoint CentredPosition(const QSize &size, const QRect &anchor, const QRect &screen);

// Reads "list_ca88" and "list_kesto" from the data folder into the shared lists; shows a message
// naming the file and returns false when one of them cannot be used.
bool ReloadCompilationLists(QWidget *parent);

class FrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit FrmAbout(QWidget *parent = nullptr);

private:
  void showSystemInformation(); // cmdSysInfo
};

// The program's help: the bundled HTML pages, from their index page, with back, forward and home.
class FrmHelp : public QWidget {
  Q_OBJECT
public:
  explicit FrmHelp(QWidget *parent = nullptr);
  QTextBrowser *browser() const { return browser_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  void updateTitle();
  QTextBrowser *browser_ = nullptr;
  bool placed_ = false;
};

// The web site: every request creates one; it hands StartingAddress to the system's browser when
// shown and then goes away.
class FrmBrowser : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString StartingAddress MEMBER startingAddress_)
public:
  explicit FrmBrowser(QWidget *parent = nullptr);
  void setStartingAddress(const QString &address) { startingAddress_ = address; }
  QString startingAddress() const { return startingAddress_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  QString startingAddress_;
};

// Opens the maker's web site in a new browser window.
void OpenWebSite();

// Registers the shell's windows (splash, launcher, About, help, web site).
void registerShellWindows();

// Registers every window type of the program with the window registry: the windows of every
// window library, then placeholders for the work windows that no library provides yet.
void RegisterAllWindows();

// The entry of the program: the splash for three seconds, then the launcher and the constants.
void Main(bool showSplash = true);

} // namespace tarvena
