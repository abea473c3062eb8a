<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>frmLogView</name>
    <message>
        <source>履歴</source>
        <translation>History</translation>
    </message>
    <message>
        <source>開始、ラップ、停止、リセットの記録。編集できます</source>
        <translation>A record of starts, laps, stops and resets. You can edit it.</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>前回のログを開く</source>
        <translation>Open &amp;Previous Log</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;End</source>
        <translation>&amp;End</translation>
    </message>
    <message>
        <source>ZELTAK - LogView</source>
        <translation>ZELTAK - LogView</translation>
    </message>
    <message>
        <source>現在の内容を破棄します、よろしいですか</source>
        <translation>The current contents will be discarded. Continue?</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>ファイルを読み込めません</source>
        <translation>The file cannot be read.</translation>
    </message>
    <message>
        <source>ファイルが存在しません</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>ファイルに書き込めません</source>
        <translation>The file cannot be written.</translation>
    </message>
    <message>
        <source>ファイルが存在します、上書きしますか</source>
        <translation>The file exists. Overwrite it?</translation>
    </message>
</context>
<context>
    <name>frmZELTAK</name>
    <message>
        <source>ダブルクリックでドックモードと移動モードを切り替えます</source>
        <translation>Double-click to switch between dock mode and move mode</translation>
    </message>
    <message>
        <source>経過時間</source>
        <translation>Elapsed time</translation>
    </message>
    <message>
        <source>ストップウォッチの経過時間</source>
        <translation>The stopwatch&apos;s elapsed time</translation>
    </message>
    <message>
        <source>履歴表示</source>
        <translation>Show history</translation>
    </message>
    <message>
        <source>履歴ウィンドウを表示します</source>
        <translation>Shows the history window</translation>
    </message>
    <message>
        <source>履歴クリア</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>履歴を消去します</source>
        <translation>Clears the history</translation>
    </message>
    <message>
        <source>START</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>スタート</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>計測を開始します</source>
        <translation>Starts timing</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>ストップ</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>計測を止めます</source>
        <translation>Stops timing</translation>
    </message>
    <message>
        <source>RESET</source>
        <translation>Lap or reset</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>ZELTAK を終了します</source>
        <translation>Exits ZELTAK</translation>
    </message>
    <message>
        <source>ドックモード</source>
        <translation>&amp;Dock Mode</translation>
    </message>
    <message>
        <source>日付と時刻 %1</source>
        <translation>Date and time %1</translation>
    </message>
    <message>
        <source>リセット</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>経過時間を 00:00:00 に戻します</source>
        <translation>Sets the elapsed time back to 00:00:00</translation>
    </message>
    <message>
        <source>ラップ</source>
        <translation>Lap</translation>
    </message>
    <message>
        <source>ラップタイムを記録します</source>
        <translation>Records a lap time</translation>
    </message>
    <message>
        <source>ドックモードの切り替え</source>
        <translation>Toggle dock mode</translation>
    </message>
    <message>
        <source>移動モードとドックモードを切り替えます</source>
        <translation>Switches between move mode and dock mode</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>ZELTAK needs a graphical session: X11, or Wayland with XWayland.
Neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session.
</source>
        <translation>ZELTAK needs a graphical session: X11, or Wayland with XWayland.
Neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session.
</translation>
    </message>
</context>
<context>
    <name>zeltak::CommandLine</name>
    <message>
        <source>Open another strip even when one is running on this display.</source>
        <translation>Open another strip even when one is running on this display.</translation>
    </message>
    <message>
        <source>Do not keep the history log in %1, and do not read it there.</source>
        <translation>Do not keep the history log in %1, and do not read it there.</translation>
    </message>
    <message>
        <source>A stopwatch strip that stays above your windows and keeps a history of every lap.</source>
        <translation>A stopwatch strip that stays above your windows and keeps a history of every lap.</translation>
    </message>
    <message>
        <source>%1: unexpected argument &apos;%2&apos;</source>
        <translation>%1: unexpected argument &apos;%2&apos;</translation>
    </message>
</context>
<context>
    <name>zeltak::GnomeShell</name>
    <message>
        <source>GNOME Shell から拡張機能の状態を読めませんでした。端末で次のコマンドを実行して確かめてください。

gnome-extensions info %1</source>
        <translation>GNOME Shell did not say how the extension stands. Run this command in a terminal to see:

gnome-extensions info %1</translation>
    </message>
    <message>
        <source>GNOME Shell はこの拡張機能を読み込んでいません。入っていないか、ログインした後に入れたためです。ZELTAK のパッケージを入れてから、ログアウトしてログインし直してください。</source>
        <translation>GNOME Shell has not loaded this extension: it is not installed, or it was installed after you logged in. Install ZELTAK&apos;s package, then log out and log in again.</translation>
    </message>
    <message>
        <source>GNOME Shell によると、拡張機能は今は動いています。ZELTAK を起動し直すと、GNOME のウィンドウにも付きます。</source>
        <translation>GNOME Shell reports the extension as running now. Start ZELTAK again to dock to GNOME windows too.</translation>
    </message>
    <message>
        <source>拡張機能は入っていますが、オフになっています。端末で次のコマンドを実行してから、ZELTAK を起動し直してください。

gnome-extensions enable %1</source>
        <translation>The extension is installed but switched off. Run this command in a terminal, then start ZELTAK again:

gnome-extensions enable %1</translation>
    </message>
    <message>
        <source>GNOME Shell の拡張機能がすべてオフになっています。端末で次のコマンドを実行してから、ZELTAK を起動し直してください。

gsettings set org.gnome.shell disable-user-extensions false
gnome-extensions enable %1</source>
        <translation>All GNOME Shell extensions are switched off. Run these commands in a terminal, then start ZELTAK again:

gsettings set org.gnome.shell disable-user-extensions false
gnome-extensions enable %1</translation>
    </message>
    <message>
        <source>この拡張機能は GNOME Shell %1 に対応していません。入っている ZELTAK は別の版の GNOME 向けです。この GNOME Shell に対応した ZELTAK を入れてから、ログアウトしてログインし直してください。</source>
        <translation>This extension does not support GNOME Shell %1: the installed ZELTAK was made for other versions of GNOME. Install a ZELTAK release that supports this GNOME Shell, then log out and log in again.</translation>
    </message>
    <message>
        <source>拡張機能は起動できませんでした。GNOME Shell の報告:

%1

ログアウトしてからログインし直してください。直らなければ、この報告を添えて ZELTAK の不具合として知らせてください。</source>
        <translation>The extension failed to start. GNOME Shell reports:

%1

Log out and log in again. If that does not help, report this message as a ZELTAK bug.</translation>
    </message>
    <message>
        <source>ドックモードで GNOME のウィンドウに付くには、GNOME Shell 拡張機能 %1 が動いている必要があります。</source>
        <translation>To dock to GNOME windows in dock mode, ZELTAK needs the GNOME Shell extension %1 running.</translation>
    </message>
    <message>
        <source>それまでは X11 のウィンドウにだけ付きます。</source>
        <translation>Until then, it docks to X11 windows only.</translation>
    </message>
</context>
<context>
    <name>zeltak::LogKeeper</name>
    <message>
        <source>zeltak: cannot keep the history log in %1: %2</source>
        <translation>zeltak: cannot keep the history log in %1: %2</translation>
    </message>
    <message>
        <source>the folder belongs to another user</source>
        <translation>the folder belongs to another user</translation>
    </message>
</context>
<context>
    <name>zeltak::SingleInstance</name>
    <message>
        <source>not this user&apos;s folder; not looking for a running strip</source>
        <translation>not this user&apos;s folder; not looking for a running strip</translation>
    </message>
</context>
</TS>
