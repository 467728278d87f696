/musik/a.mp3
/musik/b.mp3

hier rechts klicken um Musik auszuwählenlast