/musik/a.mp3
/musik/b.mp3
