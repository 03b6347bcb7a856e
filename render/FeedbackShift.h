// Where the feedback pass takes its sources: the row and the column shift.
#pragma once

struct FeedbackShift {
    int row;
    int column;
};
