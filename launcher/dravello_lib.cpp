// The library start hook lives with the game.
