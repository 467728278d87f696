// Starting chromium, finding its DevTools port and talking to it.
#include "support/chromium.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

HeadlessChromium::HeadlessChromium() {
    connect(&devtools, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.contains("id")) replies.insert(m.value("id").toInt(), m);
    });
}

HeadlessChromium::~HeadlessChromium() {
    devtools.close();
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
}

bool HeadlessChromium::start(QString* error, int width, int height) {
    const QString program = QStandardPaths::findExecutable("chromium");
    if (program.isEmpty()) {
        *error = "chromium is not installed";
        return false;
    }
    // Root needs --no-sandbox; the rest keeps the browser from reaching the internet.
    process.setProgram(program);
    process.setArguments({"--headless", "--no-sandbox", "--disable-gpu",
                          "--remote-debugging-port=0", "--user-data-dir=" + profile.path(),
                          "--no-first-run", "--no-default-browser-check",
                          "--disable-background-networking", "--disable-extensions",
                          "--disable-sync", "--disable-component-update",
                          "--disable-features=MediaRouter,OptimizationHints", "about:blank"});
    // It complains of the missing system bus and GPU at length; nothing of it matters here.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) {
        *error = "chromium did not start: " + process.errorString();
        return false;
    }
    // The browser writes its port and path once it listens.
    QFile active(profile.filePath("DevToolsActivePort"));
    QStringList lines;
    (void)QTest::qWaitFor(
        [&] {
            if (!active.open(QIODevice::ReadOnly)) return false;
            lines = QString::fromLatin1(active.readAll()).split('\n', Qt::SkipEmptyParts);
            active.close();
            return lines.size() >= 2;
        },
        30000);
    if (lines.size() < 2) {
        *error = "chromium wrote no DevToolsActivePort";
        return false;
    }
    devtools.open(QUrl(QString("ws://127.0.0.1:%1%2").arg(lines[0], lines[1])));
    if (!QTest::qWaitFor([this] { return devtools.state() == QAbstractSocket::ConnectedState; },
                         10000)) {
        *error = "no DevTools connection: " + devtools.errorString();
        return false;
    }
    const QJsonObject target = call("Target.createTarget", {{"url", "about:blank"}}, true);
    const QString targetId = target.value("targetId").toString();
    const QJsonObject attached =
        call("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, true);
    session = attached.value("sessionId").toString();
    if (session.isEmpty()) {
        *error = "no tab: " + QJsonDocument(attached).toJson(QJsonDocument::Compact);
        return false;
    }
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 2}, {"mobile", true}});
    call("Emulation.setTouchEmulationEnabled", {{"enabled", true}, {"maxTouchPoints", 5}});
    call("Page.enable");
    call("Runtime.enable");
    return true;
}

void HeadlessChromium::navigate(const QString& url) {
    call("Page.navigate", {{"url", url}});
}

QJsonObject HeadlessChromium::call(const QString& method, const QJsonObject& params, bool browser,
                                   int timeoutMs) {
    const int id = nextId++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (!browser) message.insert("sessionId", session);
    devtools.sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // An event loop of its own, not qWaitFor's sleeps: the program in this process answers
    // the page at once, as it would alone.
    if (!replies.contains(id)) {
        QEventLoop loop;
        const auto got = connect(&devtools, &QWebSocket::textMessageReceived, &loop, [&] {
            if (replies.contains(id)) loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        disconnect(got);
    }
    if (!replies.contains(id)) return {{"error", method + " got no answer"}};
    const QJsonObject reply = replies.take(id);
    if (reply.contains("error")) return {{"error", reply.value("error")}};
    return reply.value("result").toObject();
}

QJsonValue HeadlessChromium::evaluate(const QString& expression) {
    const QJsonObject r =
        call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (r.contains("error") || r.contains("exceptionDetails")) return QJsonValue::Null;
    return r.value("result").toObject().value("value");
}

bool HeadlessChromium::waitFor(const QString& expression, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!evaluate(expression).toBool()) {
        if (waited.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

void HeadlessChromium::openTab(const QString& url) {
    call("Target.createTarget", {{"url", url}}, true);
}

bool HeadlessChromium::tap(const QString& id, const std::function<void()>& lifting) {
    const QJsonValue box =
        evaluate(QString("(() => { const e = document.getElementById('%1'); if (!e) return null; "
                         "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, "
                         "r.top + r.height / 2]; })()")
                     .arg(id));
    if (!box.isArray()) return false;
    const double x = box.toArray().at(0).toDouble(), y = box.toArray().at(1).toDouble();
    const QJsonArray point{QJsonObject{{"x", x}, {"y", y}}};
    call("Input.dispatchTouchEvent", {{"type", "touchStart"}, {"touchPoints", point}});
    if (lifting) lifting();
    call("Input.dispatchTouchEvent", {{"type", "touchEnd"}, {"touchPoints", QJsonArray()}});
    return true;
}

QByteArray HeadlessChromium::screenshot() {
    const QJsonObject r = call("Page.captureScreenshot", {{"format", "png"}});
    return QByteArray::fromBase64(r.value("data").toString().toLatin1());
}
