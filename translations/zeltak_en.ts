<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's own texts, Japanese as written in the code. Copy to zeltak_<lang>.ts and
     fill in the translations with Qt Linguist; none is shipped yet. -->
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>frmLogView</name>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>履歴</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>開始、ラップ、停止、リセットの記録。編集できます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>&amp;New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>前回のログを開く</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../logwindow/frmLogView.cpp"/>
        <source>&amp;End</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>frmZELTAK</name>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ダブルクリックでドックモードと移動モードを切り替えます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>経過時間</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ストップウォッチの経過時間</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>履歴表示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>履歴ウィンドウを表示します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>履歴クリア</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>履歴を消去します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>START</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>スタート</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>計測を開始します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>STOP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ストップ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>計測を止めます</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>RESET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>終了</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ZELTAK を終了します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ドックモード</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>日付と時刻 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>リセット</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>経過時間を 00:00:00 に戻します</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ラップ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../mainwindow/frmZELTAK.cpp"/>
        <source>ラップタイムを記録します</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LogKeeper</name>
    <message>
        <location filename="../mainwindow/LogKeeper.cpp"/>
        <source>the folder belongs to another user</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <location filename="../app/SingleInstance.cpp"/>
        <source>not this user&apos;s folder; not looking for a running strip</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
