// Debian's chromium, headless, driven over its DevTools protocol on a QWebSocket: one tab
// sized and touched as a phone, and its page's script to read what it shows.
#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <QtWebSockets/QWebSocket>

#include <functional>

class HeadlessChromium : public QObject {
    Q_OBJECT
public:
    HeadlessChromium();
    ~HeadlessChromium() override;

    // Starts the browser and opens one tab of `width` x `height` CSS pixels with touch, as a
    // phone; false with the reason in `error`.
    bool start(QString* error, int width = 360, int height = 740);
    // Opens `url` in the tab.
    void navigate(const QString& url);
    // Opens `url` in another tab, which nothing here reads.
    void openTab(const QString& url);
    // The value of a script expression in the page; null when it failed.
    QJsonValue evaluate(const QString& expression);
    // Waits until `expression` is true in the page.
    bool waitFor(const QString& expression, int timeoutMs = 5000);
    // A tap (touch start and end) at the middle of the element with `id`; false when there is
    // none. `lifting` runs as the finger lifts, right before the touch's end is sent.
    bool tap(const QString& id, const std::function<void()>& lifting = {});
    // A PNG of what the tab shows.
    QByteArray screenshot();

    // A DevTools call in the tab's session (or the browser's, with `browser`); its result, or
    // an object with "error" when it failed or took longer than `timeoutMs`.
    QJsonObject call(const QString& method, const QJsonObject& params = {}, bool browser = false,
                     int timeoutMs = 10000);

private:
    QProcess process;
    QTemporaryDir profile;
    QWebSocket devtools;
    QString session;
    int nextId = 1;
    QHash<int, QJsonObject> replies;
};
